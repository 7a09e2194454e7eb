import QtQuick 2.12
import "../Common"
import "../Widget"

// The device whose keys are bound: the mouse picture or the keyboard's media
// keys, with a button for each device that is connected.
Item {
    id: root

    property int currentKey: 0
    property var connect: ({})
    readonly property bool hasMouse: (connect["usb"] || 0) > 0 || (connect["bleMs"] || 0) > 0
    readonly property bool hasKeyboard: (connect["usb"] || 0) > 0 || (connect["bleKb"] || 0) > 0
    // "mouse" or "keyboard"
    property string device: ""

    signal sigSelectKey(int key)

    function refresh() {
        connect = KDeviceWatcher.getDeviceConnect(false)
        if (device === "" || (device === "mouse" && !hasMouse) || (device === "keyboard" && !hasKeyboard))
            showDevice(hasMouse ? "mouse" : hasKeyboard ? "keyboard" : "")
        else if (loader.item)
            loader.item.refresh()
    }

    function showDevice(name) {
        device = name
        loader.source = name === "mouse" ? "qrc:/Widget/FMSCommon.qml"
                      : name === "keyboard" ? "qrc:/Widget/KKBCommon.qml" : ""
    }

    Column {
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: KStyle.px(20)
        spacing: KStyle.px(10)
        z: 1

        Repeater {
            model: [
                { "name": "mouse", "img": "qrc:/device_ms.png", "object": "deviceMouse" },
                { "name": "keyboard", "img": "qrc:/device_kb.png", "object": "deviceKeyboard" }
            ]
            Rectangle {
                objectName: modelData.object
                visible: modelData.name === "mouse" ? root.hasMouse : root.hasKeyboard
                width: KStyle.px(44)
                height: width
                radius: KStyle.px(10)
                color: root.device === modelData.name ? "#EDF2FF" : "#ffffff"
                border.color: root.device === modelData.name || area.containsMouse ? KStyle.accent : "#D2D9EA"
                KPicture {
                    anchors.centerIn: parent
                    width: KStyle.px(24)
                    height: width
                    source: modelData.img
                }
                MouseArea {
                    id: area
                    anchors.fill: parent
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    onClicked: root.showDevice(modelData.name)
                }
            }
        }
    }

    Loader {
        id: loader
        anchors.fill: parent
        onLoaded: {
            item.currentKey = Qt.binding(function() { return root.currentKey })
            item.sigSelectKey.connect(root.sigSelectKey)
            // A key of this device is chosen from the start.
            if (item.keys.indexOf(root.currentKey) < 0)
                root.sigSelectKey(item.keys[0])
        }
    }

    Component.onCompleted: refresh()
}
