import QtQuick 2.12
import "../Common"
import "../Widget"

// Head bar of the main page: the account and synchronisation on the left,
// the panels and the battery on the right.
Rectangle {
    id: root

    property string context: "main"
    property var connect: ({})
    readonly property bool hasUsb: (connect["usb"] || 0) > 0
    readonly property bool hasDevice: hasUsb || (connect["ble"] || 0) > 0
    property bool login: false
    property string nickName: ""
    property alias syncRunning: sync.running

    signal sigAccountClicked()
    signal sigSyncClicked(bool isUp)
    signal sigContextClicked(string name)
    signal sigRestoreClicked()
    signal sigMinimize()
    signal sigClose()

    function refresh() {
        connect = KDeviceWatcher.getDeviceConnect(false)
        login = KConfigCommon.isLogin()
        nickName = KConfigCommon.getNickName()
    }

    function clicked(name) {
        console.log("click: ................." + name)
    }

    color: KStyle.headBar
    radius: KStyle.px(8)
    height: KStyle.px(64)

    // Square lower corners under the rounded upper ones.
    Rectangle {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: parent.radius
        color: parent.color
    }

    Row {
        anchors.left: parent.left
        anchors.leftMargin: KStyle.px(20)
        anchors.verticalCenter: parent.verticalCenter
        spacing: KStyle.px(26)

        Item {
            id: account
            objectName: "headAccount"
            width: avatar.width + KStyle.px(10) + name.implicitWidth
            height: KStyle.px(36)
            KPicture {
                id: avatar
                width: KStyle.px(36)
                height: width
                anchors.verticalCenter: parent.verticalCenter
                source: accountArea.containsMouse || root.context === "profile"
                        ? "qrc:/headImg_login_pre.png" : "qrc:/headImg_login.png"
            }
            Text {
                id: name
                anchors.left: avatar.right
                anchors.leftMargin: KStyle.px(10)
                anchors.verticalCenter: parent.verticalCenter
                text: root.login && root.nickName !== "" ? root.nickName : qsTr("Sign in")
                color: accountArea.containsMouse ? KStyle.accent : "#ffffff"
                font.pixelSize: KStyle.px(14)
                width: Math.min(implicitWidth, KStyle.px(120))
                elide: Text.ElideRight
            }
            MouseArea {
                id: accountArea
                anchors.fill: parent
                hoverEnabled: true
                cursorShape: Qt.PointingHandCursor
                onClicked: {
                    root.clicked("account")
                    root.sigAccountClicked()
                }
            }
        }

        KSyncBtn {
            id: sync
            objectName: "headSync"
            anchors.verticalCenter: parent.verticalCenter
            normalColor: "#c9cfdc"
            onClicked: root.clicked("sync")
            onSigSyncClicked: root.sigSyncClicked(isUp)
        }

        KImgTxtBtn {
            objectName: "headAbout"
            anchors.verticalCenter: parent.verticalCenter
            normalImg: "qrc:/about.png"
            hoverImg: "qrc:/about_pre.png"
            normalColor: "#c9cfdc"
            text: qsTr("About")
            checked: root.context === "about"
            onClicked: {
                root.clicked("about")
                root.sigContextClicked("about")
            }
        }
    }

    Row {
        anchors.right: parent.right
        anchors.rightMargin: KStyle.px(18)
        anchors.verticalCenter: parent.verticalCenter
        spacing: KStyle.px(22)

        KImgTxtBtn {
            objectName: "headPair"
            visible: root.hasUsb
            anchors.verticalCenter: parent.verticalCenter
            normalImg: "qrc:/pair.png"
            hoverImg: "qrc:/pair_pre.png"
            normalColor: "#c9cfdc"
            text: qsTr("2.4MatchCode")
            checked: root.context === "pair"
            onClicked: {
                root.clicked("pair")
                root.sigContextClicked("pair")
            }
        }
        KImgTxtBtn {
            objectName: "headConfig"
            visible: root.hasDevice
            anchors.verticalCenter: parent.verticalCenter
            normalImg: "qrc:/device.png"
            hoverImg: "qrc:/device_pre.png"
            normalColor: "#c9cfdc"
            text: qsTr("Configuration")
            checked: root.context === "main"
            onClicked: {
                root.clicked("config")
                root.sigContextClicked("main")
            }
        }
        KImgTxtBtn {
            objectName: "headRestore"
            visible: root.hasDevice
            anchors.verticalCenter: parent.verticalCenter
            normalImg: "qrc:/default.png"
            hoverImg: "qrc:/default_pre.png"
            normalColor: "#c9cfdc"
            text: qsTr("Restore")
            onClicked: {
                root.clicked("restore")
                root.sigRestoreClicked()
            }
        }
        KImgTxtBtn {
            objectName: "headLan"
            visible: root.hasUsb
            anchors.verticalCenter: parent.verticalCenter
            normalImg: "qrc:/lan.png"
            hoverImg: "qrc:/lan_pre.png"
            normalColor: "#c9cfdc"
            text: qsTr("Cross-screen")
            checked: root.context === "lan"
            onClicked: {
                root.clicked("lan")
                root.sigContextClicked("lan")
            }
        }

        Rectangle {
            width: 1
            height: KStyle.px(22)
            color: "#3a3f4b"
            anchors.verticalCenter: parent.verticalCenter
        }

        FBattery {
            objectName: "headBattery"
            visible: FSwitchFunction ? FSwitchFunction.hasData : false
            anchors.verticalCenter: parent.verticalCenter
        }

        KImgBtn {
            objectName: "headMinimize"
            anchors.verticalCenter: parent.verticalCenter
            width: KStyle.px(16)
            height: width
            normalImg: "qrc:/mini.png"
            hoverImg: "qrc:/mini_hover.png"
            onClicked: root.sigMinimize()
        }
        KImgBtn {
            objectName: "headClose"
            anchors.verticalCenter: parent.verticalCenter
            width: KStyle.px(16)
            height: width
            normalImg: "qrc:/close.png"
            hoverImg: "qrc:/close_hover.png"
            onClicked: root.sigClose()
        }
    }

    Component.onCompleted: refresh()
}
