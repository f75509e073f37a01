// The page's layout at the window widths people use, with the screen upright and on its side: the
// screen stays in view, no card's content runs out of it, and the services start above the fold.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { Device, keepScreenshot, openPage } from './device.js';

const WIDTHS = [1024, 1280, 1400, 1920];
const HEIGHT = 900;
let device;
let browser;

before(async () => {
  device = new Device().boot();
  device.setUpSuite();
  // A long unbroken message is what pushes a panel wider than its card.
  device.tool('sms', 'receive', '+15550001', 'x'.repeat(160));
  browser = await openPage(device);
});

after(async () => {
  await browser?.close();
  await device?.stop();
});

// What is out of place at the current size, in words; empty when all is well.
function problemsOfLayout(page) {
  return page.evaluate(() => {
    const found = [];
    const view = { width: window.innerWidth, height: window.innerHeight };
    const box = document.querySelector('#screen-box').getBoundingClientRect();
    if (box.left < 0 || box.right > view.width || box.top < 0 || box.bottom > view.height) {
      found.push(`the screen is not wholly in view: ${JSON.stringify(box)}`);
    }
    for (const card of document.querySelectorAll('main > section')) {
      const r = card.getBoundingClientRect();
      if (r.right > view.width) found.push(`${card.id} runs past the window's right edge`);
      if (r.top >= view.height) found.push(`${card.id} starts below the fold`);
      // A card may let its content scroll inside it; nothing may stick out of it.
      for (const inner of card.querySelectorAll('*')) {
        if (inner.closest('[hidden]') || inner.closest('#screen')) continue;
        const ir = inner.getBoundingClientRect();
        if (ir.width === 0) continue;
        // Inside a box that scrolls, content is clipped there, not sticking out.
        let clipper = inner.parentElement;
        while (clipper !== card && getComputedStyle(clipper).overflowX === 'visible') clipper = clipper.parentElement;
        if (clipper === card && ir.right > r.right + 1) {
          found.push(`${inner.id || inner.tagName.toLowerCase()} sticks out of ${card.id}`);
          break;
        }
      }
    }
    return found;
  });
}

for (const orientation of ['portrait', 'landscape']) {
  test(`the layout holds at every width with the screen ${orientation}`, async () => {
    const { page, problems } = browser;
    if (orientation === 'landscape') {
      await page.getByRole('button', { name: 'Rotate' }).click();
      await page.waitForFunction(() => document.body.dataset.orientation === 'landscape');
    }
    await page.locator('#inbox li', { hasText: 'xxxx' }).waitFor();
    for (const width of WIDTHS) {
      await page.setViewportSize({ width, height: HEIGHT });
      // The grid settles in one frame once the size changed.
      await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
      await keepScreenshot(page.locator('body'), `layout-${width}-${orientation}.png`);
      assert.deepEqual(await problemsOfLayout(page), [], `${width} px wide, ${orientation}`);
    }
    assert.deepEqual(problems, []);
  });
}
