// The handheld's screen drawn from the display's snapshots (device/daemon/API.md), updated in place.
// The parts: the windows (screen/windows.js), the shell's title and menu bars (screen/bars.js)
// and the input a person gives the screen (screen/input.js).
import { Bars } from './screen/bars.js';
import { setStyle } from './screen/dom.js';
import { Input } from './screen/input.js';
import { WindowsView } from './screen/windows.js';

export { cssColor, withoutPrefix } from './screen/dom.js';

export class ScreenView {
  // `send(input)` posts to /api/input; `image(kind, id, size, module)` gives a resource's URL
  // (of the program in front, or of `module`). With no program in front the snapshot is the
  // shell's Start screen: a shortcut (icon and name) per installed program, a tap starts it.
  constructor(root, { send, image, onNote }) {
    this.root = root;
    this.send = send;
    this.image = image;
    this.onNote = onNote ?? (() => {});
    this.state = null;
    this.clock = '';
    this.root.innerHTML = '';
    this.desktop = this.make('div', 'desktop');
    const titleBar = this.make('div', 'title-bar');
    const menuBar = this.make('div', 'menu-bar');
    const popup = this.make('div', 'popup');
    this.dropdown = this.make('ul', 'dropdown');
    this.dropdown.id = `${root.id || 'screen'}-dropdown`;
    this.dropdown.setAttribute('role', 'listbox');
    this.dropdown.hidden = true;
    this.empty = this.make('div', 'empty');
    this.empty.textContent = 'Nothing on the screen';
    const state = () => this.state;
    this.input = new Input(root, this.dropdown, { send, state });
    this.windows = new WindowsView(this.desktop, { image, listId: this.dropdown.id });
    this.bars = new Bars(root, { titleBar, menuBar, popup },
                         { press: (rect) => this.input.tapMiddle(rect), state });
  }

  make(tag, className) {
    const element = document.createElement(tag);
    element.className = className;
    this.root.appendChild(element);
    return element;
  }

  setClock(text) {
    this.clock = text;
    this.bars.setClock(text);
  }

  render(state) {
    const active = document.activeElement;
    const hadFocus = active !== this.root && this.root.contains(active);
    this.state = state;
    const screen = state.screen ?? { width: 240, height: 320, windows: [] };
    setStyle(this.root, 'width', `${screen.width}px`);
    setStyle(this.root, 'height', `${screen.height}px`);
    this.root.parentElement?.style.setProperty('--w', `${screen.width}px`);
    this.root.parentElement?.style.setProperty('--h', `${screen.height}px`);
    // The page's layout makes room for a screen turned on its side.
    document.body.dataset.orientation = screen.width > screen.height ? 'landscape' : 'portrait';
    this.root.dataset.program = state.program ?? '';
    this.root.dataset.version = String(state.version ?? '');
    const seen = this.windows.render(screen);
    this.empty.hidden = (screen.windows ?? []).length > 0;
    // Held for the authentication host, which shows nothing yet: blank, nothing to see or tap.
    this.empty.classList.toggle('locked', Boolean(state.locked));
    this.empty.textContent = state.locked ? '' : 'Nothing on the screen';
    this.bars.drawTitleBar(screen);
    this.bars.drawMenuBar(screen);
    this.input.drawn(seen);
    // The control that had the keyboard went away with its window: the screen takes it back.
    if (hadFocus && !this.root.contains(document.activeElement)) this.root.focus({ preventScroll: true });
  }
}
