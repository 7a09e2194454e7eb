import QtQuick 2.12
import "../Common"
import "../Widget"

// The language changed: it takes effect when the driver restarts.
KDialogFrame {
    id: root

    title: qsTr("语言已更换，请重启驱动")
    dialogWidth: 380

    KTxtBtn {
        objectName: "languageRestart"
        text: qsTr("重启驱动")
        underline: true
        fontSize: 14
        centered: false
        onClicked: {
            root.close()
            if (KWinSimulator)
                KWinSimulator.restartApplication()
            else
                console.log("restart the program to change its language")
        }
    }
}
