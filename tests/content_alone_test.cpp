// The content subsystem on its own: no engine runs, yet every scene of the build list is read
// and built from the real content folder, and a broken file still names file, path and reason.
#include <gtest/gtest.h>

#include <string>

#include "platform/content/Content.h"
#include "quibbet/Game.h"
#include "quibbet/GameObject.h"

TEST(ContentAlone, BuildsEverySceneOfTheBuildListWithoutAnEngine) {
    ASSERT_EQ(qb::GameContext::current(), nullptr);
    qb::Content content(QUIBBET_CONTENT_DIR);
    ASSERT_TRUE(content.buildErrors().empty());
    ASSERT_FALSE(content.buildList().empty());
    for (std::size_t i = 0; i < content.buildList().size(); ++i) {
        const std::string& name = content.buildList()[i];
        SCOPED_TRACE(name);
        const qb::SceneDoc doc = content.read(name, content.scenePath(name));
        ASSERT_TRUE(doc.errors.empty());
        qb::BuildResult built = content.build(doc, static_cast<int>(i));
        ASSERT_TRUE(built.ok()) << (built.errors.empty() ? "" : built.errors.front());
        EXPECT_FALSE(built.scene->roots().empty());
        EXPECT_FALSE(built.scene->live());
    }
    EXPECT_TRUE(content.checkAssets().empty());
    EXPECT_EQ(qb::GameContext::current(), nullptr);
}

TEST(ContentAlone, ABrokenFileNamesFilePathAndReasonWithoutAnEngine) {
    qb::Content content(QUIBBET_CONTENT_DIR);
    const qb::SceneDoc doc = content.parse("broken", "broken.json",
        R"({"objects": [{"name": "a", "components": [{"type": "NoSuchComponent"}]}]})");
    ASSERT_TRUE(doc.errors.empty());
    const qb::BuildResult built = content.build(doc, -1);
    EXPECT_FALSE(built.ok());
    ASSERT_FALSE(built.errors.empty());
    EXPECT_NE(built.errors.front().find("broken.json"), std::string::npos) << built.errors.front();
    EXPECT_NE(built.errors.front().find("NoSuchComponent"), std::string::npos) << built.errors.front();
}
