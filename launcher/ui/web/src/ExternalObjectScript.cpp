/*
 * Builds the script that gives each frame's window its `external` object. The JavaScript source
 * runs once per document, defines `window.external` as a Proxy over an empty object, and answers
 * every property access through the `isKnown` check. `ExternalObjectScript` wraps that source in a
 * QWebEngineScript that runs at document creation, in the page's main world, on subframes as well.
 */
#include "webview/ExternalObjectScript.h"

namespace {

// Runs in every frame before the page's own scripts. A Proxy answers each
// name as it is asked, as the old automation object did.
constexpr const char* kSource = R"JS(
(function () {
    'use strict';
    var kKnownPrefix = 'xxy';

    // Full-width forms U+FF01..U+FF5E stand for ASCII U+0021..U+007E.
    function narrow(c) {
        var code = c.charCodeAt(0);
        return code >= 0xFF01 && code <= 0xFF5E ? String.fromCharCode(code - 0xFEE0) : c;
    }

    function isKnown(name) {
        if (typeof name !== 'string' || name.length < kKnownPrefix.length)
            return false;
        for (var i = 0; i < kKnownPrefix.length; ++i) {
            if (narrow(name.charAt(i)) !== kKnownPrefix.charAt(i))
                return false;
        }
        return true;
    }

    function refuse(name) {
        throw new TypeError("Object doesn't support property or method '" + String(name) + "'");
    }

    var external = new Proxy({}, {
        get: function (target, name) { return isKnown(name) ? 'Wibble' : undefined; },
        has: function (target, name) { return isKnown(name); },
        set: function (target, name) { return isKnown(name) || refuse(name); },
        defineProperty: function (target, name) { return refuse(name); },
        deleteProperty: function (target, name) { return isKnown(name) || refuse(name); }
    });
    Object.defineProperty(window, 'external', { value: external, enumerable: true });
})();
)JS";

}  // namespace

// Builds a new script value on each call; LauncherWebPage inserts it into its page's script
// collection.
QWebEngineScript ExternalObjectScript()
{
    QWebEngineScript script;
    script.setName(QStringLiteral("external"));
    script.setSourceCode(QString::fromUtf8(kSource));
    // DocumentCreation runs the source before any of the page's scripts, so a head script already
    // reads "Wibble".
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    // The main world is the one the page's scripts share; an isolated world would hide the object
    // from them.
    script.setWorldId(QWebEngineScript::MainWorld);
    // Each frame has its own window, so without this a frame would find no such object.
    script.setRunsOnSubFrames(true);
    return script;
}
