import QtQuick 2.12
import k.tools 1.0
import "../Common"
import "../Widget"

// Account panel: change the password, or log out.
Item {
    id: root

    property var page
    property string tab: "password"

    function refresh() {}

    function showResult(ok, text) {
        message.color = ok ? KStyle.success : KStyle.error
        message.text = text
        message.opacity = 1
        messageTimer.restart()
    }

    Rectangle {
        anchors.fill: parent
        anchors.margins: KStyle.px(24)
        radius: KStyle.px(12)
        color: "#ffffff"

        Row {
            id: tabs
            anchors.top: parent.top
            anchors.topMargin: KStyle.px(24)
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: KStyle.px(40)

            Repeater {
                model: [
                    { "name": "password", "text": qsTr("Modify password") },
                    { "name": "logout", "text": qsTr("Logout") }
                ]
                Column {
                    spacing: KStyle.px(8)
                    KTxtBtn {
                        objectName: "profileTab_" + modelData.name
                        text: modelData.text
                        fontSize: 15
                        normalColor: root.tab === modelData.name ? KStyle.accent : KStyle.title
                        hoverColor: KStyle.accent
                        onClicked: root.tab = modelData.name
                    }
                    Rectangle {
                        anchors.horizontalCenter: parent.horizontalCenter
                        width: KStyle.px(28)
                        height: KStyle.px(3)
                        radius: height / 2
                        color: KStyle.accent
                        visible: root.tab === modelData.name
                    }
                }
            }
        }

        Rectangle {
            id: rule
            anchors.top: tabs.bottom
            anchors.topMargin: KStyle.px(6)
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.margins: KStyle.px(40)
            height: 1
            color: KStyle.separator
        }

        Column {
            id: passwordForm
            visible: root.tab === "password"
            anchors.top: rule.bottom
            anchors.topMargin: KStyle.px(36)
            anchors.horizontalCenter: parent.horizontalCenter
            width: KStyle.px(460)
            spacing: KStyle.px(18)

            Repeater {
                id: fields
                model: [
                    { "label": qsTr("Password:"), "hint": qsTr("Please enter the password "), "name": "profileOldPassword" },
                    { "label": qsTr("New password:"), "hint": qsTr("Please enter the new password "), "name": "profileNewPassword" },
                    { "label": qsTr("Repeating password:"), "hint": qsTr("Repeating password"), "name": "profileRePassword" }
                ]
                Row {
                    property alias value: input.text
                    spacing: KStyle.px(14)
                    Text {
                        width: KStyle.px(130)
                        height: input.height
                        horizontalAlignment: Text.AlignRight
                        verticalAlignment: Text.AlignVCenter
                        text: modelData.label
                        color: KStyle.body
                        font.pixelSize: KStyle.px(14)
                    }
                    KInput {
                        id: input
                        objectName: modelData.name
                        width: passwordForm.width - KStyle.px(144)
                        placeholderText: modelData.hint
                        maximumLength: 16
                        password: true
                        validator: RegExpValidator { regExp: /[^\s]+/ }
                    }
                }
            }

            Text {
                id: message
                objectName: "profileMessage"
                x: KStyle.px(144)
                width: passwordForm.width - x
                height: KStyle.px(18)
                opacity: 0
                font.pixelSize: KStyle.px(13)
                Behavior on opacity { NumberAnimation { duration: 300 } }
                Timer {
                    id: messageTimer
                    interval: 4000
                    onTriggered: message.opacity = 0
                }
            }

            KSureBtn {
                objectName: "profileSave"
                x: KStyle.px(144)
                text: qsTr("Save")
                enabled: !request.busy
                onClicked: {
                    var oldPassword = fields.itemAt(0).value
                    var newPassword = fields.itemAt(1).value
                    var repeated = fields.itemAt(2).value
                    if (oldPassword.length < 6)
                        root.showResult(false, qsTr("Please enter the old password correctly"))
                    else if (newPassword.length < 6)
                        root.showResult(false, qsTr("The password length should be greater than 6 digits"))
                    else if (newPassword !== repeated)
                        root.showResult(false, qsTr("The two passwords input are inconsistent"))
                    else {
                        request.busy = true
                        request.updatePwd(oldPassword, newPassword)
                    }
                }
            }
        }

        Column {
            visible: root.tab === "logout"
            anchors.top: rule.bottom
            anchors.topMargin: KStyle.px(60)
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: KStyle.px(24)

            KPicture {
                anchors.horizontalCenter: parent.horizontalCenter
                width: KStyle.px(72)
                height: width
                source: "qrc:/headImg_login.png"
            }
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: KConfigCommon.getNickName()
                color: KStyle.title
                font.pixelSize: KStyle.px(18)
            }
            KSureBtn {
                objectName: "profileLogout"
                anchors.horizontalCenter: parent.horizontalCenter
                text: qsTr("Logout")
                onClicked: KConfigCommon.clearUserInfo()
            }
        }
    }

    KNetUpdatePwd {
        id: request
        property bool busy: false
        onSigRequestFinished: {
            busy = false
            root.showResult(code === 0, msg)
            if (code === 0) {
                for (var i = 0; i < fields.count; ++i)
                    fields.itemAt(i).value = ""
                root.page.showTip(qsTr("Successful to modify password"))
            }
        }
    }
}
