// A combo box's drop-down list and a list box on the device's screen, used with the mouse and with
// the keyboard alone: pick_probe.exe shows combo box 101 (Red, Green, Blue, Violet), list box 102
// (One, Two, Three), says what was picked in static 103 and ends with its Done button.
import assert from 'node:assert/strict';
import { testInEachBrowser } from './device.js';

const picked = '#screen [data-id="103"]';
const combo = '#screen .k-combobox[data-id="101"]';
const list = '#screen .dropdown';

async function post(device, path, body) {
  const response = await fetch(device.url + path, {
    method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify(body),
  });
  return { status: response.status, json: await response.json() };
}

testInEachBrowser('a combo box opens its list and takes a pick by mouse and by keyboard', async ({ name, boot, open }) => {
  const device = boot();
  const { ui, problems } = await open();
  assert.equal((await post(device, 'api/run', { program: 'pick_probe.exe', args: '' })).status, 200);
  await ui.waitFor(picked, { text: 'Picked: none' });

  // The mouse: the box opens its list under it, a click on an item picks it.
  await ui.click(combo);
  await ui.waitFor(`${list}:not([hidden]) li`, { text: 'Violet' });
  assert.deepEqual(await ui.evaluate((s) => [...document.querySelectorAll(s)].map((li) => li.textContent),
                                     `${list} li`), ['Red', 'Green', 'Blue', 'Violet']);
  assert.equal(await ui.evaluate((s) => document.querySelector(s).getAttribute('aria-expanded'), combo), 'true');
  await ui.screenshot('#screen-box', name === 'chromium' ? 'combo-list.png' : `${name}-combo-list.png`);
  await ui.click(`${list} li`, { text: 'Blue' });
  await ui.waitFor(picked, { text: 'Colour: Blue' });
  assert.equal(await ui.text(`${combo} .t`), 'Blue');
  assert.equal(await ui.evaluate((s) => document.querySelector(s).hidden, list), true);

  // A pick the window cannot take is refused with the reason and changes nothing.
  const refused = [
    [{ kind: 'pick', id: 101, item: 4 }, 409, /control 101 has 4 item\(s\): no item 4/],
    [{ kind: 'pick', id: 103, item: 0 }, 409, /not a combo or list box/],
    [{ kind: 'pick', id: 101, item: -1 }, 400, /"item" is out of range/],
    [{ kind: 'pick', id: 101 }, 400, /"item" must be a whole number/],
  ];
  for (const [body, status, error] of refused) {
    const answer = await post(device, 'api/input', body);
    assert.equal(answer.status, status, JSON.stringify(body));
    assert.match(answer.json.error, error);
  }
  assert.equal(await ui.text(picked), 'Colour: Blue');

  // The keyboard alone: Tab from the screen reaches the combo box; Down opens its list on the
  // item shown, Down and Enter pick the next; Escape closes the list and picks nothing.
  await ui.focus('#screen');
  await ui.press('Tab');
  assert.equal(await ui.focused(), 'control 101');
  if (name === 'chromium') {
    // Firefox driven over WebDriver BiDi does not count its synthesized Tab as keyboard focus
    // (:focus-visible stays false even on a plain button), so only chromium can show it here.
    assert.notEqual(await ui.evaluate(() => getComputedStyle(document.activeElement).outlineStyle), 'none',
                    'the keyboard focus shows');
  }
  await ui.press('ArrowDown');
  await ui.waitFor(`${list}:not([hidden]) li.active`, { text: 'Blue' });
  await ui.press('ArrowDown');
  await ui.press('Enter');
  await ui.waitFor(picked, { text: 'Colour: Violet' });
  await ui.press('Enter');
  await ui.waitFor(`${list}:not([hidden]) li.active`, { text: 'Violet' });
  await ui.press('Home');
  await ui.press('Escape');
  await ui.waitFor(`${list}:not([hidden])`, { gone: true });
  assert.equal(await ui.text(picked), 'Colour: Violet');
  assert.equal(await ui.focused(), 'control 101');

  // On to the list box: arrow keys pick in it.
  await ui.press('Tab');
  assert.equal(await ui.focused(), 'control 102');
  await ui.press('ArrowDown');
  await ui.waitFor(picked, { text: 'Number: One' });
  await ui.press('ArrowDown');
  await ui.waitFor(picked, { text: 'Number: Two' });
  assert.equal(await ui.text('#screen [data-id="102"] li.selected'), 'Two');

  // And to the Done button: Enter presses it and the program ends.
  await ui.press('Tab');
  assert.equal(await ui.focused(), 'control 1');
  await ui.press('Enter');
  await ui.waitFor(picked, { gone: true });
  assert.equal(await ui.focused(), 'screen', 'the screen keeps the keyboard when its window goes');
  assert.deepEqual(problems, []);
});
