// A store that keeps its values in memory and writes each change through (the browser's):
// every change is exactly one write, values loaded at start are not written back, and the
// interface's atomic change goes through the same single write.
#include <gtest/gtest.h>

#include "platform/storage/MapSettings.h"

namespace {

class Recording final : public qb::MapSettings {
public:
    std::vector<std::string> writes;
    void preload(qb::SettingValue v) { load(std::move(v)); }

private:
    void stored(const qb::SettingValue& v) override {
        writes.push_back("put " + v.key + "=" + (v.isString ? "'" + v.stringValue + "'" : std::to_string(v.intValue)));
    }
    void erased(const std::string& key) override { writes.push_back("delete " + key); }
};

TEST(WriteThroughSettings, EachChangeIsOneWriteAndLoadingWritesNothing) {
    Recording s;
    s.preload(qb::intSetting("coins", 41));
    s.preload(qb::stringSetting("look", "red"));
    EXPECT_TRUE(s.writes.empty());
    EXPECT_EQ(s.getInt("coins"), 41);
    EXPECT_EQ(s.getString("look"), "red");

    EXPECT_EQ(s.changeInt("coins", 1).value, 42);
    s.setString("coins", "x");  // one namespace: the string replaces the int
    s.deleteKey("look");
    s.deleteKey("never-there");
    EXPECT_EQ(s.changeInt("coins", -5, 5).status, qb::IntChange::Status::Refused);  // a string counts as 0
    EXPECT_EQ(s.changeInt("big", INT32_MAX).value, INT32_MAX);
    EXPECT_EQ(s.changeInt("big", 1).value, INT32_MAX);  // held at the top, still one write
    EXPECT_EQ(s.writes, (std::vector<std::string>{"put coins=42", "put coins='x'", "delete look",
                                                  "put big=2147483647", "put big=2147483647"}));
    ASSERT_EQ(s.all().size(), 2u);
    EXPECT_EQ(s.all()[0].key, "big");
}

}  // namespace
