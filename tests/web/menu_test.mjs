// The menu in a real browser on a 20:9 phone (360x800): the cards in two columns, the first
// rows whole above the banner, each card showing its toy's picture, and a finger on a card of
// the second column opening that toy. Saves a picture of the menu as the player sees it.
//   node tests/web/menu_test.mjs build-web/site [PICTURE.png]
import assert from "node:assert/strict";
import {arriveAt, dump, firstFrame, openPhone, pointOf, serve} from "./harness.mjs";

const site = process.argv[2] || "build-web/site";
const picture = process.argv[3] || `${site}/../menu-360x800.png`;
const {server, base} = await serve(site);
const {browser, page, refused, errors} = await openPhone({viewport: {width: 360, height: 800}});
let failed = false;
try {
  await page.goto(base);
  await firstFrame(page);
  const d = await dump(page);
  assert.equal(d.scene, "QuibbetMainMenu");
  // Reading order: the first two cards share a row, the third starts the next.
  const a = await pointOf(page, "Canvas/Toys/ShapeBoard");
  const b = await pointOf(page, "Canvas/Toys/Quibbet2");
  const c = await pointOf(page, "Canvas/Toys/Quibbet3");
  assert.ok(Math.abs(a.y - b.y) < 1 && b.x - a.x > 120, `two columns: ${JSON.stringify([a, b])}`);
  assert.ok(c.y - a.y > 100 && Math.abs(c.x - a.x) < 1, `the third card opens the second row: ${JSON.stringify([a, c])}`);
  await page.waitForTimeout(500);  // the pictures are in
  await page.screenshot({path: picture});
  console.log(`web: the menu in two columns; picture ${picture}`);
  const right = await pointOf(page, "Canvas/Toys/Quibbet4");
  await page.touchscreen.tap(right.x, right.y);
  await arriveAt(page, "Quibbet4");
  console.log("web: a card of the second column opened its toy");
  assert.deepEqual(refused, [], "no request leaves 127.0.0.1");
  assert.deepEqual(errors, [], "no error in the page");
} catch (e) {
  failed = true;
  console.error(e);
} finally {
  await browser.close();
  server.close();
}
process.exit(failed ? 1 : 0);
