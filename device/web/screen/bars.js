// The shell's bars: the title bar across the top (title, clock, its OK or close button) and the
// menu bar across the bottom (soft keys and the popup menu a soft key opens). Their geometry is
// the platform's (platform/screen.h), so that a tap lands where the device hit-tests it.
import { setStyle, setText, withoutPrefix } from './dom.js';

const TITLE_BAR_HEIGHT = 26;
const MENU_BAR_HEIGHT = 26;
const TITLE_BUTTON_WIDTH = 26;
const SIP_BUTTON_WIDTH = 30;
const MENU_ITEM_HEIGHT = 18;
const MENU_WIDTH = 140;

export class Bars {
  // `press(rect)` taps the middle of a screen rectangle; `state()` is the snapshot on the screen.
  constructor(root, { titleBar, menuBar, popup }, { press, state }) {
    this.root = root;
    this.titleBar = titleBar;
    this.menuBar = menuBar;
    this.popup = popup;
    this.press = press;
    this.state = state;
    this.titleBar.innerHTML =
        '<span class="start" aria-hidden="true"></span><span class="title"></span>' +
        '<span class="clock"></span><button type="button" class="title-button"></button>';
    this.popup.setAttribute('role', 'menu');
    this.titleBar.querySelector('.title-button').addEventListener('click', (event) => {
      // A click from the keyboard (a pointer tap was sent as a tap already).
      const shown = this.state();
      if (event.detail === 0 && shown) {
        const width = shown.screen.width;
        this.press({ x: width - TITLE_BUTTON_WIDTH, y: 0, width: TITLE_BUTTON_WIDTH, height: TITLE_BAR_HEIGHT });
      }
    });
  }

  setClock(text) {
    setText(this.titleBar.querySelector('.clock'), text);
  }

  drawTitleBar(screen) {
    const bar = screen.title_bar ?? { visible: false };
    const shown = bar.visible !== false && (screen.shell || (screen.windows ?? []).length > 0);
    this.titleBar.hidden = !shown;
    setText(this.titleBar.querySelector('.title'), bar.title ?? '');
    this.titleBar.querySelector('.start').hidden = bar.start_icon === false;
    setStyle(this.titleBar, 'height', `${TITLE_BAR_HEIGHT}px`);
    setStyle(this.menuBar, 'height', `${MENU_BAR_HEIGHT}px`);
    const button = this.titleBar.querySelector('.title-button');
    setStyle(button, 'width', `${TITLE_BUTTON_WIDTH}px`);
    button.hidden = !bar.button;
    setText(button, bar.button === 1 ? 'ok' : bar.button === 2 ? '×' : '');
    button.setAttribute('aria-label', bar.button === 1 ? 'OK' : 'Close');
  }

  softKeyRect(screen, index) {
    const keys = screen.menu_bar?.soft_keys ?? [];
    const top = screen.height - MENU_BAR_HEIGHT;
    const sip = screen.menu_bar?.sip_button ? SIP_BUTTON_WIDTH : 0;
    if (keys.length <= 2) {
      const sipLeft = Math.trunc((screen.width - sip) / 2);
      const sipRight = Math.trunc((screen.width + sip) / 2);
      return index === 0 ? { x: 0, y: top, width: sipLeft, height: MENU_BAR_HEIGHT }
                         : { x: sipRight, y: top, width: screen.width - sipRight, height: MENU_BAR_HEIGHT };
    }
    const width = Math.trunc(screen.width / keys.length);
    const right = index === keys.length - 1 ? screen.width : (index + 1) * width;
    return { x: index * width, y: top, width: right - index * width, height: MENU_BAR_HEIGHT };
  }

  openItemRect(screen, item) {
    const bar = screen.menu_bar;
    const count = bar.soft_keys[bar.open].items.length;
    const key = this.softKeyRect(screen, bar.open);
    const width = Math.min(MENU_WIDTH, screen.width);
    const left = key.x >= screen.width / 2 ? screen.width - width : 0;
    const top = screen.height - MENU_BAR_HEIGHT - count * MENU_ITEM_HEIGHT + item * MENU_ITEM_HEIGHT;
    return { x: left, y: top, width, height: MENU_ITEM_HEIGHT };
  }

  drawMenuBar(screen) {
    const bar = screen.menu_bar;
    const wasOpen = !this.popup.hidden;
    this.menuBar.hidden = !bar;
    this.popup.hidden = true;
    if (!bar) {
      this.menuBar.replaceChildren();
      return;
    }
    const keys = bar.soft_keys ?? [];
    const buttons = this.menuBar.querySelectorAll(':scope > button.soft-key');
    buttons.forEach((button, index) => { if (index >= keys.length) button.remove(); });
    keys.forEach((key, index) => {
      let button = this.menuBar.querySelectorAll(':scope > button.soft-key')[index];
      if (!button) {
        button = document.createElement('button');
        button.type = 'button';
        button.className = 'soft-key';
        button.addEventListener('click', (event) => {
          // A click from the keyboard (a pointer tap was sent as a tap already).
          if (event.detail === 0) this.press(this.softKeyRect(this.state().screen, index));
        });
        this.menuBar.appendChild(button);
      }
      const r = this.softKeyRect(screen, index);
      setStyle(button, 'left', `${r.x}px`);
      setStyle(button, 'width', `${r.width}px`);
      setText(button, withoutPrefix(key.text));
      button.disabled = !!key.grayed;
      button.classList.toggle('open', bar.open === index);
      button.setAttribute('aria-haspopup', key.items ? 'menu' : 'false');
    });
    let sip = this.menuBar.querySelector(':scope > .sip');
    if (bar.sip_button && !sip) {
      sip = document.createElement('span');
      sip.className = 'sip';
      sip.setAttribute('aria-hidden', 'true');
      this.menuBar.appendChild(sip);
    } else if (!bar.sip_button && sip) {
      sip.remove();
    }
    const open = bar.open >= 0 ? keys[bar.open] : null;
    if (open?.items?.length) {
      const count = open.items.length;
      const key = this.softKeyRect(screen, bar.open);
      const width = Math.min(MENU_WIDTH, screen.width);
      const left = key.x >= screen.width / 2 ? screen.width - width : 0;
      this.popup.hidden = false;
      setStyle(this.popup, 'left', `${left}px`);
      setStyle(this.popup, 'top', `${screen.height - MENU_BAR_HEIGHT - count * MENU_ITEM_HEIGHT}px`);
      setStyle(this.popup, 'width', `${width}px`);
      const rows = this.popup.children;
      while (rows.length > count) rows[rows.length - 1].remove();
      open.items.forEach((item, index) => {
        let row = rows[index];
        if (!row) {
          row = document.createElement('button');
          row.type = 'button';
          row.setAttribute('role', 'menuitem');
          row.addEventListener('click', (event) => {
            // A click from the keyboard (a pointer tap was sent as a tap already).
            if (event.detail === 0) this.press(this.openItemRect(this.state().screen, index));
          });
          this.popup.appendChild(row);
        }
        setText(row, item.separator ? '' : withoutPrefix(item.text));
        row.className = `menu-item${item.separator ? ' separator' : ''}${item.checked ? ' checked' : ''}`;
        row.disabled = !!item.grayed || !!item.separator;
      });
      // A menu opened from a focused soft key: the keyboard goes on into it.
      if (!wasOpen && document.activeElement?.classList.contains('soft-key') && this.root.contains(document.activeElement)) {
        [...rows].find((row) => !row.disabled)?.focus({ preventScroll: true });
      }
    } else {
      this.popup.replaceChildren();
    }
  }
}
