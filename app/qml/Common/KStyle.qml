pragma Singleton
import QtQuick 2.12

// Colours and sizes shared by every screen. Lengths are design pixels scaled
// by KLocator, so the whole interface follows the "-scale" option.
QtObject {
    readonly property color accent: "#4c84ff"
    readonly property color accentLight: "#8899ff"
    readonly property color accentPressed: "#6684ff"
    readonly property color title: "#262930"
    readonly property color body: "#343434"
    readonly property color secondary: "#888c9e"
    readonly property color secondary2: "#959daf"
    readonly property color light: "#9eabc8"
    readonly property color separator: "#eaedf0"
    readonly property color inputBackground: "#edeff4"
    readonly property color pageBackground: "#f7f8fb"
    readonly property color headBar: "#23262d"
    readonly property color error: "#ff4c4c"
    readonly property color battery: "#3B99FC"
    readonly property color guideTitle: "#8190B1"
    readonly property color keyChosen: "#286bfc"
    readonly property color keyIdle: "#9eabc8"
    readonly property color success: "#1fb56b"

    // The main window's content in design pixels, and the transparent band
    // around it that carries the shadow.
    readonly property int windowWidth: 1040
    readonly property int windowHeight: 660
    readonly property int windowMargin: 10

    function px(length) {
        return KLocator.getScaleLength(length)
    }
}
