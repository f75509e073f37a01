// What the screen's parts share: colours, fonts and texts as the page shows them, and small
// helpers that change an element only when it differs, so nothing flickers.

const FACES = 'Tahoma, "Liberation Sans", Arial, Helvetica, "DejaVu Sans", sans-serif';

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
  const face = font.face ? `"${font.face.replace(/"/g, '')}", ${FACES}` : FACES;
  return `${font.italic ? 'italic ' : ''}${font.weight || 400} ${size}px/${Math.round(size * 13 / 11)}px ${face}`;
}

// A control's text alignment ("left", "center", "right") as CSS; left is the sheet's own.
export function textAlign(align) {
  return align === 'center' || align === 'right' ? align : '';
}

export function setText(element, text) {
  if (element.textContent !== text) element.textContent = text;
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
