// What the screen's parts share: colours, fonts and texts as the page shows them, and small
// helpers that change an element only when it differs, so nothing flickers.

// Every face is the handheld's Tahoma, as the platform measures it (style.css loads it).
const FACES = '"Handheld Tahoma", Tahoma, "Liberation Sans", Arial, sans-serif';

// COLORREF 0x00BBGGRR as CSS.
export function cssColor(colorref) {
  const r = colorref & 0xff;
  const g = (colorref >> 8) & 0xff;
  const b = (colorref >> 16) & 0xff;
  return `rgb(${r}, ${g}, ${b})`;
}

// "&Save" shows as "Save" ("&&" is one "&").
export function withoutPrefix(text) {
  return text.replace(/&(&?)/g, (_, second) => second);
}

export function fontCss(font) {
  if (!font) return null;
  const size = font.char_height || Math.abs(font.height) || 11;
  const lineHeight = font.line_height || Math.round(size * 13 / 11);
  return `${font.italic ? 'italic ' : ''}${font.weight || 400} ${size}px/${lineHeight}px ${FACES}`;
}

// The bold file's outlines are drawn thin; a stroke thickens them without moving a glyph, so the
// lines keep the widths the platform measured. None for regular weights, and nothing to say
// (inherited, like the font) for no font.
export function boldStroke(font) {
  if (!font) return null;
  return (font.weight || 400) >= 600 ? '0.3px' : '0';
}

// A control's text alignment ("left", "center", "right") as CSS; left is the sheet's own.
export function textAlign(align) {
  return align === 'center' || align === 'right' ? align : '';
}

export function setText(element, text) {
  if (element.textContent !== text) element.textContent = text;
}

// Rows of text, one element each, changed only when they differ.
export function setLines(element, lines) {
  const key = JSON.stringify(lines);
  if (element.dataset.lines === key) return;
  element.dataset.lines = key;
  element.replaceChildren(...lines.map((line) => {
    const row = document.createElement('span');
    row.className = 'line';
    row.textContent = line;
    return row;
  }));
}

export function setStyle(element, name, value) {
  const text = value ?? '';
  if (element.style[name] !== text) element.style[name] = text;
}

export function child(element, className, tag = 'span') {
  let found = element.querySelector(`:scope > .${className}`);
  if (!found) {
    found = document.createElement(tag);
    found.className = className;
    // Fixed parts come before the child windows.
    element.insertBefore(found, element.querySelector(':scope > .w'));
  }
  return found;
}

export function drop(element, className) {
  element.querySelector(`:scope > .${className}`)?.remove();
}
