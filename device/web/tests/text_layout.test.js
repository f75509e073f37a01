// The page draws text with the font files the platform measures with: on the lock screen (its
// clock and date line) and with a long note, every line the platform broke shows as one row on
// the page, as wide as the platform measured it, and the text left to the page's own breaking
// breaks at the same places.
import assert from 'node:assert/strict';
import { testInEachBrowser } from './device.js';

const LOCK = '#screen .k-dialog[data-template="103"]';
const SLACK = { chromium: 1, firefox: 2 };
const CONFIGURATION = 'HKLM\\SOFTWARE\\Pelmora\\Tarvel\\Configuration';
const NOTE = 'If you find this phone, please call Ann on 555 123 4567 or take it to the front ' +
             'desk of the Harbour Hotel. Thank you!';

// The texts of the lock screen the platform broke into lines: text statics and painted texts.
function brokenTexts(screen) {
  const found = [];
  const visit = (node) => {
    if (node.visible && node.lines?.length) {
      found.push({ hwnd: node.hwnd, id: node.id, text: node.text, lines: node.lines,
                   widths: node.line_widths, rect: node.rect, font: node.font });
    }
    (node.painted ?? []).filter((op) => op.kind === 'text').forEach((op, index) => {
      found.push({ hwnd: node.hwnd, id: node.id, painted: index, lines: op.lines, widths: op.line_widths });
    });
    (node.children ?? []).forEach(visit);
  };
  const lock = screen.windows.find((w) => w.template_id === 103);
  assert.ok(lock, 'the lock screen is in the snapshot');
  visit(lock);
  return found;
}

// Each row the page drew for a text: its characters and the CSS pixels they cover (the screen
// is drawn scaled up; the rows are measured at the handheld's own size).
function rowsOnPage(ui, text) {
  return ui.evaluate(({ hwnd, painted }) => {
    const element = document.querySelector(`#screen [data-hwnd="${hwnd}"]`);
    const rows = painted === undefined
      ? element.querySelectorAll(':scope > .t.lines > .line')
      : element.querySelectorAll(':scope > .painted > .op-text')[painted].querySelectorAll('.line');
    const zoom = document.querySelector('#screen').getBoundingClientRect().width /
                 document.querySelector('#screen').offsetWidth;
    return [...rows].map((row) => {
      const range = document.createRange();
      range.selectNodeContents(row);
      return { text: row.textContent, width: range.getBoundingClientRect().width / zoom };
    });
  }, { hwnd: text.hwnd, painted: text.painted });
}

// The lines a text static's whole text makes when the page breaks it itself in the control's
// width, with the control's font.
function pageBreaks(ui, text) {
  return ui.evaluate(({ hwnd, content, width }) => {
    const control = document.querySelector(`#screen [data-hwnd="${hwnd}"]`);
    const probe = document.createElement('div');
    probe.style.cssText = `position:absolute;left:0;top:0;width:${width}px;white-space:pre-wrap;visibility:hidden`;
    probe.style.font = getComputedStyle(control).font;
    probe.textContent = content;
    control.appendChild(probe);
    const range = document.createRange();
    const lines = [];
    const node = probe.firstChild;
    let top = null;
    for (let i = 0; i < content.length; ++i) {
      range.setStart(node, i);
      range.setEnd(node, i + 1);
      const box = range.getClientRects()[0];
      if (!box) continue;
      if (top === null || box.top > top + 1) {
        lines.push('');
        top = box.top;
      }
      lines[lines.length - 1] += content[i];
    }
    probe.remove();
    return lines.map((line) => line.trimEnd());
  }, { hwnd: text.hwnd, content: text.text, width: text.rect.width });
}

// `slack`: how much narrower than the platform's whole pixels a line may come out on the page
// (Chromium keeps the font's exact advances; Firefox puts glyphs on its own sub-pixel grid).
async function checkLockScreen(device, ui, what, slack) {
  await ui.waitFor(LOCK);
  await ui.evaluate(() => document.fonts.ready.then(() => true));
  const texts = brokenTexts(JSON.parse(device.tool('screen', '--json')).screen);
  assert.ok(texts.length > 0, `${what}: the platform broke some text`);
  for (const text of texts) {
    const name = `${what}: control ${text.id}${text.painted === undefined ? '' : ' (painted)'}`;
    await ui.waitForFunction(({ hwnd, count }) =>
      document.querySelectorAll(`#screen [data-hwnd="${hwnd}"] .line`).length >= count,
    { hwnd: text.hwnd, count: text.lines.length });
    const rows = await rowsOnPage(ui, text);
    assert.deepEqual(rows.map((row) => row.text), text.lines, `${name}: the page's rows`);
    rows.forEach((row, i) => {
      // The platform rounds a line's advance up to whole pixels; the page keeps fractions.
      assert.ok(row.width <= text.widths[i] && row.width > text.widths[i] - slack,
                `${name}, line ${i + 1} "${row.text}": ${row.width} px on the page, ${text.widths[i]} px measured`);
    });
    if (text.painted === undefined && text.text.includes(' ')) {
      assert.deepEqual(await pageBreaks(ui, text), text.lines, `${name}: the page breaks it alike`);
    }
  }
  return texts;
}

testInEachBrowser('the page breaks and measures text as the platform does', async ({ name, boot, open }) => {
  const device = boot();
  device.setUpSuite({ password: 'secret1', owner: 'Ann Owner' });
  device.tool('reg', 'set', 'HKLM\\SOFTWARE\\Pelmora\\Tarvel\\Settings', 'AutoLock', 'REG_SZ', 'Power off');
  const { ui, problems } = await open();

  // The font files come from the daemon, not from the machine's own fonts.
  assert.ok(await ui.evaluate(async () => {
    await document.fonts.load('400 11px "Handheld Tahoma"');
    await document.fonts.load('700 11px "Handheld Tahoma"');
    return [...document.fonts].filter((f) => f.family.includes('Handheld Tahoma') && f.status === 'loaded').length === 2;
  }), 'both faces load from /fonts/');

  await ui.click('#hardware button', { text: 'Power (wake)' });
  const clock = await checkLockScreen(device, ui, 'the clock', SLACK[name]);
  assert.ok(clock.some((t) => t.painted !== undefined), 'the clock is painted text');
  // The title bar's clock shows whole: the time with its AM or PM, all of it in view.
  const titleClock = await ui.evaluate(() => {
    const c = document.querySelector('#screen .title-bar .clock');
    const bar = document.querySelector('#screen .title-bar').getBoundingClientRect();
    const r = c.getBoundingClientRect();
    return { text: c.textContent, whole: c.scrollWidth <= c.clientWidth && r.right <= bar.right };
  });
  assert.equal(titleClock.text, '8:00 PM');
  assert.ok(titleClock.whole, 'the title-bar clock is not cut');
  await ui.screenshot('#screen-box', `${name}-text-layout-clock.png`);

  await ui.focus('#screen');
  await ui.type('secret1');
  await ui.click('#screen .soft-key', { text: 'OK' });
  await ui.waitFor(LOCK, { gone: true });

  device.tool('reg', 'set', CONFIGURATION, 'Clock', 'REG_SZ', 'no');
  device.tool('reg', 'set', CONFIGURATION, 'LockNote', 'REG_SZ', 'yes');
  device.tool('reg', 'set', CONFIGURATION, 'LNData1', 'REG_SZ', NOTE);
  await ui.click('#hardware button', { text: 'Power (wake)' });
  const noted = await checkLockScreen(device, ui, 'the note', SLACK[name]);
  const note = noted.find((t) => t.id === 1014);
  assert.ok(note, 'the note is shown');
  assert.ok(note.lines.length >= 3, `a long note takes several lines: ${JSON.stringify(note.lines)}`);
  await ui.screenshot('#screen-box', `${name}-text-layout-note.png`);
  assert.deepEqual(problems, []);
});
