import QtQuick 2.12
import "../Common"
import "../Widget"

// No receiver and no Bluetooth device of the family is connected.
Rectangle {
    id: root

    property var window

    color: KStyle.pageBackground

    Row {
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.margins: KStyle.px(14)
        spacing: KStyle.px(14)

        KImgBtn {
            objectName: "unpairMinimize"
            width: KStyle.px(16)
            height: width
            normalImg: "qrc:/mini.png"
            hoverImg: "qrc:/mini_hover.png"
            onClicked: root.window.minimizeWindow()
        }
        KImgBtn {
            objectName: "unpairClose"
            width: KStyle.px(16)
            height: width
            normalImg: "qrc:/close.png"
            hoverImg: "qrc:/close_hover.png"
            onClicked: root.window.hideWindow()
        }
    }

    Column {
        anchors.centerIn: parent
        spacing: KStyle.px(18)

        Item {
            anchors.horizontalCenter: parent.horizontalCenter
            width: KStyle.px(320)
            height: KStyle.px(200)

            Rectangle {
                anchors.centerIn: parent
                width: KStyle.px(180)
                height: width
                radius: width / 2
                color: "#eef2fb"
            }
            KPicture {
                anchors.centerIn: parent
                width: KStyle.px(100)
                height: KStyle.px(150)
                source: "qrc:/func/deviceImg.png"
                opacity: 0.35
            }
            KPicture {
                anchors.right: parent.right
                anchors.rightMargin: KStyle.px(80)
                anchors.bottom: parent.bottom
                anchors.bottomMargin: KStyle.px(30)
                width: KStyle.px(40)
                height: width
                source: "qrc:/error.png"
            }
        }

        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: qsTr("Not detected equipment")
            color: "#262930"
            font.pixelSize: KStyle.px(22)
        }

        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: qsTr("Make sure that the equipment connection is open")
            color: "#959daf"
            font.pixelSize: KStyle.px(14)
        }
    }
}
