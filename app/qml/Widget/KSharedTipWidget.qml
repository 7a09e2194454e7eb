import QtQuick 2.12
import "../Common"

// Tip of the clipboard-sharing switch: what it does, this computer's and the
// peer's address, and at which screen edge the mouse moves on.
MouseArea {
    id: root

    property string explanation: ""
    property string peer: ""
    property bool isLeft: false

    width: KStyle.px(340)
    height: KStyle.px(190)
    // Keeps the tip open while the pointer is on it.
    hoverEnabled: true
    acceptedButtons: Qt.NoButton

    function refresh() {
        isLeft = KConfigCommon.getAutoSwitchIsLeft()
        localIp.text = qsTr("本地ip: ") + (KCloudClipboardMgr ? KCloudClipboardMgr.getLocalIp() : "???")
    }

    KPicture {
        anchors.fill: parent
        fillMode: Image.Stretch
        source: "qrc:/shared_tip.png"
    }

    Column {
        x: KStyle.px(24)
        y: KStyle.px(36)
        width: root.width - KStyle.px(48)
        spacing: KStyle.px(8)

        Text {
            width: parent.width
            text: root.explanation
            color: KStyle.secondary
            font.pixelSize: KStyle.px(12)
            wrapMode: Text.WordWrap
        }
        Text {
            id: localIp
            objectName: "sharedLocalIp"
            color: KStyle.body
            font.pixelSize: KStyle.px(12)
        }
        Text {
            objectName: "sharedPeer"
            text: qsTr("连接到: ") + (root.peer !== "" ? root.peer : qsTr("未连接客户端"))
            color: KStyle.body
            font.pixelSize: KStyle.px(12)
        }
        Row {
            spacing: KStyle.px(4)
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: qsTr("在屏幕")
                color: KStyle.body
                font.pixelSize: KStyle.px(12)
            }
            Rectangle {
                objectName: "sharedEdge"
                anchors.verticalCenter: parent.verticalCenter
                width: KStyle.px(30)
                height: KStyle.px(22)
                radius: KStyle.px(4)
                color: edgeArea.containsMouse ? "#6684ff" : "#4c84ff"
                Text {
                    anchors.centerIn: parent
                    text: root.isLeft ? qsTr("左") : qsTr("右")
                    color: "#ffffff"
                    font.pixelSize: KStyle.px(12)
                }
                MouseArea {
                    id: edgeArea
                    anchors.fill: parent
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    onClicked: {
                        root.isLeft = !root.isLeft
                        KConfigCommon.setAutoSwitchIsLeft(root.isLeft)
                    }
                }
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: qsTr("边缘切换鼠标")
                color: KStyle.body
                font.pixelSize: KStyle.px(12)
            }
        }
    }

    Connections {
        target: KCloudClipboardMgr
        function onConnectChanged(status, remoteIp) {
            root.peer = status ? remoteIp : ""
        }
    }

    Component.onCompleted: refresh()
}
