import QtQuick 2.12
import QtQuick.Window 2.12
import "."

// The one frameless window: a white card on a transparent band that carries
// its shadow, showing one page at a time. Closing hides it (the program lives
// on in the tray); without a tray it is minimised instead, never hidden.
Window {
    id: window

    readonly property int margin: KStyle.px(KStyle.windowMargin)
    readonly property var pageUrls: ({
        "Welcome": "qrc:/Page/PageWelcome.qml",
        "Unpair": "qrc:/Page/PageUnpair.qml",
        "Main": "qrc:/Page/PageMain.qml"
    })
    property var pages: ({})
    property string currentPage: ""
    // The newest published version, once the account service answered.
    property string latestVersion: ""
    property string latestDownloadUrl: ""

    title: "ZB310ADriver"
    flags: Qt.Window | Qt.FramelessWindowHint | Qt.WindowMinimizeButtonHint
    color: "#00000000"
    width: KStyle.px(KStyle.windowWidth) + 2 * margin
    height: KStyle.px(KStyle.windowHeight) + 2 * margin
    visible: true

    function showWindow() {
        if (window.visibility === Window.Minimized || !window.visible)
            window.showNormal()
        window.raise()
        window.requestActivate()
    }

    function hideWindow() {
        if (UIManager.isTrayAvailable())
            window.hide()
        else
            window.showMinimized()
    }

    function minimizeWindow() {
        window.showMinimized()
    }

    function updatePageFromDevStatus() {
        var connect = KDeviceWatcher.getDeviceConnect()
        var usb = connect["usb"] || 0
        var ble = connect["ble"] || 0
        console.log("device connect usb:" + usb + "........ble:" + ble + "...bleMs:" + (connect["bleMs"] || 0)
                    + "...bleKb:" + (connect["bleKb"] || 0))
        if (usb > 0 || ble > 0) {
            showPage("Main")
            if (pages["Main"])
                pages["Main"].refresh()
        } else {
            console.log("无设备连接")
            showPage("Unpair")
        }
    }

    function showPage(name) {
        var url = pageUrls[name] !== undefined ? pageUrls[name] : "notSupport"
        if (url === "notSupport") {
            console.log("error: 没找到Page资源URL")
            console.log("error: not found page " + name)
            return
        }
        if (!pages[name]) {
            var component = Qt.createComponent(url)
            var page = component.status === Component.Ready
                    ? component.createObject(pageHost, { "window": window }) : null
            if (!page) {
                console.log("error: 页面创建失败 " + component.errorString())
                return
            }
            page.anchors.fill = pageHost
            if (name === "Welcome")
                page.finished.connect(welcomeFinished)
            pages[name] = page
        }
        for (var key in pages)
            pages[key].visible = (key === name)
        currentPage = name
        console.log("切换页面: " + name)
    }

    function welcomeFinished() {
        console.log("欢迎页面显示完毕，加载其他页面")
        updatePageFromDevStatus()
    }

    onClosing: {
        close.accepted = false
        hideWindow()
    }

    // Soft shadow around the card, drawn as fading outlines so that it needs
    // no graphics effects.
    Repeater {
        model: window.margin > 0 ? 6 : 0
        Rectangle {
            x: window.margin - (index + 1) * window.margin / 6
            y: x + KStyle.px(2)
            width: window.width - 2 * x
            height: window.height - 2 * x - KStyle.px(2)
            radius: KStyle.px(8) + index * window.margin / 6
            color: "transparent"
            border.width: window.margin / 6 + 1
            border.color: Qt.rgba(0.1, 0.12, 0.18, 0.055 - index * 0.008)
        }
    }

    Rectangle {
        id: card
        anchors.fill: parent
        anchors.margins: window.margin
        radius: KStyle.px(8)
        color: "#ffffff"
        clip: true

        // Dragging the window by any free spot of it.
        MouseArea {
            anchors.fill: parent
            property point pressedAt
            property bool systemMove: false
            acceptedButtons: Qt.LeftButton
            onPressed: {
                pressedAt = Qt.point(mouse.x, mouse.y)
                systemMove = window.startSystemMove()
            }
            onPositionChanged: {
                if (!systemMove && pressed) {
                    window.x += mouse.x - pressedAt.x
                    window.y += mouse.y - pressedAt.y
                }
            }
        }

        Item {
            id: pageHost
            anchors.fill: parent
        }
    }

    // The hint over the screen edge where the pointer hands over to the
    // neighbouring computer.
    Window {
        id: handOverHint
        flags: Qt.Tool | Qt.FramelessWindowHint | Qt.WindowStaysOnTopHint | Qt.WindowTransparentForInput
        color: "#FFFFFF"
        opacity: 0.5
        visible: false
    }

    Connections {
        target: FSwitchFunction
        function onSigShowDialog(x, y, width, height) {
            handOverHint.x = x
            handOverHint.y = y
            handOverHint.width = Math.max(1, width)
            handOverHint.height = Math.max(1, height)
            handOverHint.show()
        }
        function onSigHideDialog() {
            handOverHint.hide()
        }
    }

    Connections {
        target: KUpdater
        function onSigReturnVersion(version, downloadUrl) {
            window.latestVersion = version
            window.latestDownloadUrl = downloadUrl
        }
    }

    Timer {
        id: startTimer
        interval: 5
        onTriggered: {
            showPage("Welcome")
            KDeviceWatcher.startWatch()
            KUpdater.getSoftwareVersion()
        }
    }

    Component.onCompleted: startTimer.start()
}
