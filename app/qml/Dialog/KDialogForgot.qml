import QtQuick 2.12
import QtQuick.Layouts 1.12
import "../Common"
import "../Widget"
import "../View"

// Resetting a forgotten password: the e-mail, the mailed code, the new
// password, then the result; a help page when no mail arrives.
KDialogFrame {
    id: root

    // 0 e-mail, 1 code, 2 new password, 3 result, 4 help
    property int step: 0
    property bool succeeded: false
    property string email: ""
    property string captcha: ""

    signal sigLogin()

    function goTo(next) {
        clearMessage()
        step = next
        if (next === 1)
            viewCode.start()
    }

    title: step === 0 || step === 1 || step === 4 ? qsTr("Verification")
         : step === 2 ? qsTr("Reset password")
         : qsTr("Reset password") + " " + (succeeded ? qsTr("successfully") : qsTr("failed"))
    dialogWidth: 420
    onOpened: {
        step = 0
        succeeded = false
        viewMail.reset()
    }
    onClosed: viewCode.stop()

    header: Row {
        anchors.right: parent.right
        anchors.rightMargin: KStyle.px(16)
        anchors.verticalCenter: parent.verticalCenter
        spacing: KStyle.px(16)

        KTxtBtn {
            objectName: "forgotBack"
            visible: root.step === 1 || root.step === 2 || root.step === 4
            text: "<"
            fontSize: 16
            normalColor: KStyle.secondary
            hoverColor: KStyle.accent
            onClicked: root.goTo(root.step === 4 ? 1 : root.step - 1)
        }
        KTxtBtn {
            objectName: "forgotLogin"
            text: qsTr("Login")
            onClicked: {
                root.close()
                root.sigLogin()
            }
        }
    }

    StackLayout {
        width: parent.width
        height: children[currentIndex] ? children[currentIndex].implicitHeight : 0
        currentIndex: root.step

        KViewForgot1 {
            id: viewMail
            onSigMessage: root.showMessage(text)
            onSigSent: {
                root.email = email
                root.goTo(1)
            }
        }

        KViewForgot2 {
            id: viewCode
            email: root.email
            onSigMessage: root.showMessage(text)
            onSigVerified: {
                root.captcha = code
                root.goTo(2)
            }
            onSigHelp: root.goTo(4)
        }

        KViewForgot3 {
            id: viewPassword
            email: root.email
            captcha: root.captcha
            onSigMessage: root.showMessage(text)
            onSigFinished: {
                root.succeeded = ok
                if (ok)
                    console.log("显示 密码修改成功")
                root.goTo(3)
            }
        }

        Column {
            spacing: KStyle.px(18)
            KPicture {
                anchors.horizontalCenter: parent.horizontalCenter
                width: KStyle.px(56)
                height: width
                source: root.succeeded ? "qrc:/complete.png" : "qrc:/error.png"
            }
            KSureBtn {
                objectName: "forgotDone"
                anchors.horizontalCenter: parent.horizontalCenter
                onClicked: {
                    root.close()
                    if (root.succeeded)
                        root.sigLogin()
                }
            }
        }

        KViewForgot5 {
            onSigSure: root.close()
        }
    }
}
