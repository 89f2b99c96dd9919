// The KWin script the capture service loads (capture/desktop/kwin/front_window.js), run by gjs against
// stand-ins of the two scripting APIs it meets: KWin 5.27's (workspace.activeClient, clientActivated,
// resource classes handed over as byte arrays) and KWin 6's (workspace.activeWindow, windowActivated,
// strings). What it reports over D-Bus must be the same on both. The real KWin 5.27 runs it in
// tests/e2e/exclude_windows.sh (kde_exclude_windows).
//   gjs kwin_script_apis.js FRONT_WINDOW_JS
const GLib = imports.gi.GLib;

const [, bytes] = GLib.file_get_contents(ARGV[0]);
const source = new TextDecoder().decode(bytes)
    .replace('@SERVICE@', ':1.42').replace('@PATH@', '/com/example/QnView/FrontWindow')
    .replace('@INTERFACE@', 'com.example.QnView.FrontWindow');

function signal() {
    const slots = [];
    return {
        connect: slot => slots.push(slot),
        disconnect: slot => {
            const at = slots.indexOf(slot);
            if (at < 0)
                throw new Error('not connected');
            slots.splice(at, 1);
        },
        emit: (...args) => slots.slice().forEach(slot => slot(...args)),
        connections: () => slots.length,
    };
}

function window(resourceClass, caption, asBytes) {
    return {
        resourceClass: asBytes ? new TextEncoder().encode(resourceClass).buffer : resourceClass,
        caption,
        captionChanged: signal(),
    };
}

const apis = {
    'KWin 5.27': {active: 'activeClient', activated: 'clientActivated', bytes: true},
    'KWin 6': {active: 'activeWindow', activated: 'windowActivated', bytes: false},
};

let failed = 0;
for (const [name, api] of Object.entries(apis)) {
    const files = window('org.kde.dolphin', 'Home — Dolphin', api.bytes);
    const mail = window('thunderbird', 'Inbox', api.bytes);
    const workspace = {[api.active]: files, [api.activated]: signal()};
    const calls = [];
    const callDBus = (...args) => calls.push(args);
    const reported = () => calls.length ? calls[calls.length - 1].slice(3).join('|') : '(nothing)';
    const steps = [
        ['loaded', () => {}, 'Changed|org.kde.dolphin|Home — Dolphin', 1],
        ['another window activated', () => {
            workspace[api.active] = mail;
            workspace[api.activated].emit(mail);
        }, 'Changed|thunderbird|Inbox', 2],
        ['the window left behind renames itself', () => {
            files.caption = 'Downloads — Dolphin';
            files.captionChanged.emit();
        }, 'Changed|thunderbird|Inbox', 2],
        ['the active window renames itself', () => {
            mail.caption = 'Write: Ledger';
            mail.captionChanged.emit();
        }, 'Changed|thunderbird|Write: Ledger', 3],
        ['no window active', () => {
            workspace[api.active] = null;
            workspace[api.activated].emit(null);
        }, 'Changed||', 4],
    ];
    new Function('workspace', 'callDBus', source)(workspace, callDBus);
    for (const [step, act, expected, count] of steps) {
        act();
        const target = calls.length ? calls[calls.length - 1].slice(0, 3).join(' ') : '';
        const ok = reported() === expected && calls.length === count &&
            target === ':1.42 /com/example/QnView/FrontWindow com.example.QnView.FrontWindow';
        if (!ok) {
            failed++;
            print(`FAIL ${name}, ${step}: ${calls.length} calls, last ${target} ${reported()}; expected ${count}, ${expected}`);
        }
    }
    if (files.captionChanged.connections() + mail.captionChanged.connections() !== 0) {
        failed++;
        print(`FAIL ${name}: caption connections left behind`);
    }
}
print(failed ? `${failed} failed` : 'PASS');
imports.system.exit(failed ? 1 : 0);
