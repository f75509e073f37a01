// The Start screen on the page: with no program's window in front the screen shows a shortcut for
// every installed program with windows, its own icon over its name; a click, or Enter on a
// shortcut reached with Tab, starts the program, and the screen follows the programs installed
// and removed. start_probe.exe (a green icon with a white triangle, a dialog with its command line
// and Done) is the program a person copied onto the device.
import assert from 'node:assert/strict';
import { testInEachBrowser } from './device.js';

const shortcut = '#screen .k-shortcut';
const probe = '#screen .k-dialog[data-template="102"]';

testInEachBrowser('the Start screen lists the programs, starts one on a tap and follows the folder', async ({ name, boot, open }) => {
  const device = boot();
  device.installSuite();
  device.copyProgram('start_probe.exe');
  const { ui, problems } = await open();

  await ui.waitFor(shortcut, { text: 'Start_probe' });
  assert.equal(await ui.text('#screen .title-bar .title'), 'Start');
  assert.deepEqual(await ui.evaluate((s) => [...document.querySelectorAll(s)].map((e) => e.textContent), shortcut),
                   ['Start_probe', 'Tarvel'], 'the event-trigger program shows no window and has no shortcut');
  // The icon is the program's own, read from its file: white in the middle, a clear corner.
  await ui.waitForFunction((s) => {
    const img = document.querySelector(`${s} img`);
    return img?.complete && img.naturalWidth === 32;
  }, shortcut);
  const pixels = await ui.evaluate((s) => {
    const img = document.querySelector(`${s} img`);
    const canvas = document.createElement('canvas');
    canvas.width = canvas.height = 32;
    const context = canvas.getContext('2d');
    context.drawImage(img, 0, 0);
    return [[16, 16], [6, 6], [0, 0]].map(([x, y]) => [...context.getImageData(x, y, 1, 1).data]);
  }, shortcut);
  assert.deepEqual(pixels, [[255, 255, 255, 255], [0x2e, 0x9a, 0x3c, 255], [0, 0, 0, 0]]);
  await ui.screenshot('#screen-box', name === 'chromium' ? 'start-screen.png' : `${name}-start-screen.png`);

  // A click is a tap on the shortcut: the program starts and its dialog covers the Start screen.
  await ui.click(shortcut, { text: 'Start_probe' });
  await ui.waitFor(probe, { text: 'Command line:' });
  assert.match(device.tool('ps'), /start_probe\.exe \[pid \d+\] "" \(start screen\): running/);
  await ui.waitFor(shortcut, { gone: true });
  await ui.click(`${probe} .k-button`, { text: 'Done' });
  await ui.waitFor(shortcut, { text: 'Start_probe' });

  // The keyboard alone: Tab reaches the shortcut, Enter starts its program.
  await ui.focus('#screen');
  await ui.press('Tab');
  assert.equal(await ui.focused(), 'control 1');
  await ui.press('Enter');
  await ui.waitFor(probe);
  await ui.click(`${probe} .k-button`, { text: 'Done' });
  await ui.waitFor(shortcut, { text: 'Start_probe' });
  assert.equal((device.tool('ps').match(/\(start screen\): exit 0/g) ?? []).length, 2);

  // Programs installed and removed while the page is open: the screen follows by itself.
  device.copyProgram('start_probe.exe', 'another.exe');
  await ui.waitFor(shortcut, { text: 'Another' });
  assert.deepEqual(await ui.evaluate((s) => [...document.querySelectorAll(s)].map((e) => e.textContent), shortcut),
                   ['Another', 'Start_probe', 'Tarvel']);
  device.removeProgram('another.exe');
  await ui.waitFor(shortcut, { text: 'Another', gone: true });
  assert.deepEqual(problems, []);
});
