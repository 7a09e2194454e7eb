import QtQuick 2.12
import QtQuick.Controls 2.12
import "../Common"

// The clipboard-sharing switch, with its tip (addresses, screen edge) while
// the pointer rests on it.
Item {
    id: root

    property alias checked: toggle.checked
    readonly property bool hovered: toggle.hovered || content.containsMouse

    implicitWidth: toggle.implicitWidth
    implicitHeight: toggle.implicitHeight

    function setSharing(on) {
        KConfigCommon.setClipboard(on)
        if (!KCloudClipboardMgr)
            return
        KCloudClipboardMgr.setClipState(on)
        if (on)
            KCloudClipboardMgr.begin()
        else
            KCloudClipboardMgr.stop()
    }

    KTxtSwitch {
        id: toggle
        objectName: "sharedSwitch"
        text: qsTr("Shearboard function")
        onToggled: root.setSharing(checked)
    }

    Timer {
        id: showTip
        interval: 100
        running: root.hovered
        onTriggered: tip.open()
    }

    Popup {
        id: tip
        y: toggle.height + KStyle.px(2)
        x: -KStyle.px(20)
        padding: 0
        closePolicy: Popup.CloseOnEscape
        background: Item {}
        onOpened: content.refresh()
        contentItem: KSharedTipWidget {
            id: content
            explanation: qsTr("After this function is enabled, you can paste the clipboard contents of the device to the adjacent computer in the picture by cross-screen switching.")
        }
    }

    Timer {
        interval: 300
        repeat: true
        running: tip.opened
        onTriggered: {
            if (!root.hovered)
                tip.close()
        }
    }

    Connections {
        target: KConfigCommon
        function onLoginStatusChanged(status) {
            if (!status)
                toggle.checked = false
        }
    }
}
