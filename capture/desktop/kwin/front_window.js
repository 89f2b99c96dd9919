// Loaded into KWin by qnview-capture: reports the active window's resource class and caption to the
// service over D-Bus whenever the active window changes, or its caption does. The service fills in its
// own bus name, object path and interface below before handing the file to KWin.
var service = "@SERVICE@";
var path = "@PATH@";
var iface = "@INTERFACE@";

// KWin 6 names it the active window; KWin 5 the active client.
function activeWindow() {
    return workspace.activeWindow !== undefined ? workspace.activeWindow : workspace.activeClient;
}

// A property as text: KWin 5 hands some over as byte arrays.
function text(value) {
    if (value === undefined || value === null)
        return "";
    if (typeof value === "string")
        return value;
    if (value instanceof ArrayBuffer) {
        var bytes = new Uint8Array(value);
        var result = "";
        for (var i = 0; i < bytes.length; ++i)
            result += String.fromCharCode(bytes[i]);
        return result;
    }
    return String(value);
}

function report() {
    var window = activeWindow();
    callDBus(service, path, iface, "Changed", window ? text(window.resourceClass) : "",
             window ? text(window.caption) : "");
}

var watched = null;
function watch(window) {
    if (watched) {
        try {
            watched.captionChanged.disconnect(report);
        } catch (e) {
            // the window is gone, and its connections with it
        }
    }
    watched = window || null;
    if (watched)
        watched.captionChanged.connect(report);
    report();
}

(workspace.windowActivated !== undefined ? workspace.windowActivated : workspace.clientActivated).connect(watch);
watch(activeWindow());
