import QtQuick 2.12
import "../Common"
import "../Widget"
import "../popup"

// Multi-host panel: LAN or offline mode, switching across the screen edge,
// clipboard sharing, and the computers of the mouse in their order.
Item {
    id: root

    property var page
    property bool lanMode: false
    property string message: ""
    property bool messageOk: false

    // The computer list, once the program publishes it (null until then).
    property var lanModel: null
    readonly property bool hasData: FSwitchFunction ? FSwitchFunction.hasData : false

    // A placeholder until the switching controller publishes its list in
    // the chosen mode, which it is asked for at once.
    function refresh() {
        if (!h_lanDeviceList)
            return
        h_lanDeviceList.initLanDeviceList()
        if (FSwitchFunction) {
            if (lanMode)
                FSwitchFunction.startLanMode()
            else
                FSwitchFunction.startOfflineMode()
        }
        list.positionViewAtIndex(h_lanDeviceList.getCurrentIndex(), ListView.Contain)
    }

    function showMessage(ok, text) {
        messageOk = ok
        message = text
        messageLine.opacity = text !== "" ? 1 : 0
        messageTimer.restart()
    }

    function chooseLan() {
        // LAN mode needs the partner computers that clipboard sharing found.
        if (KCloudClipboardMgr)
            KCloudClipboardMgr.netState = true
        if (!KCloudClipboardMgr || !KCloudClipboardMgr.netState || !FSwitchFunction) {
            showMessage(false, qsTr("Network connection error, please try later"))
            return
        }
        FSwitchFunction.startLanMode()
        KConfigCommon.setLanMode(true)
        lanMode = true
    }

    function chooseOffline() {
        if (KCloudClipboardMgr)
            KCloudClipboardMgr.netState = false
        if (FSwitchFunction)
            FSwitchFunction.startOfflineMode()
        KConfigCommon.setLanMode(false)
        lanMode = false
    }

    function slotName(deviceID) {
        return deviceID >= 0 && deviceID <= 5 ? "" + (deviceID + 1) : "???"
    }


    // Mode, guide.
    Row {
        id: modes
        anchors.top: parent.top
        anchors.topMargin: KStyle.px(22)
        anchors.left: parent.left
        anchors.leftMargin: KStyle.px(30)
        spacing: 0

        Repeater {
            model: [
                { "lan": true, "text": qsTr("LAN mode"), "img": "LanMode", "name": "modeLan" },
                { "lan": false, "text": qsTr("Offline mode"), "img": "OfflineMode", "name": "modeOffline" }
            ]
            Rectangle {
                objectName: modelData.name
                readonly property bool current: root.lanMode === modelData.lan
                width: modeRow.implicitWidth + KStyle.px(40)
                height: KStyle.px(40)
                radius: KStyle.px(8)
                color: current ? "#ffffff" : "transparent"
                border.color: current ? KStyle.accent : "#D2D9EA"
                Row {
                    id: modeRow
                    anchors.centerIn: parent
                    spacing: KStyle.px(8)
                    KPicture {
                        anchors.verticalCenter: parent.verticalCenter
                        width: KStyle.px(22)
                        height: width
                        source: "qrc:/lanshare/" + modelData.img + (parent.parent.current ? "_current.png" : "_normal.png")
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: modelData.text
                        color: parent.parent.current ? KStyle.accent : KStyle.secondary2
                        font.pixelSize: KStyle.px(14)
                    }
                }
                MouseArea {
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: modelData.lan ? root.chooseLan() : root.chooseOffline()
                }
            }
        }
    }

    KTxtBtn {
        objectName: "lanGuide"
        anchors.right: parent.right
        anchors.rightMargin: KStyle.px(30)
        anchors.verticalCenter: modes.verticalCenter
        text: qsTr("Guidelines")
        underline: true
        onClicked: root.page.openGuide()
    }

    // Switches.
    Row {
        id: switches
        anchors.top: modes.bottom
        anchors.topMargin: KStyle.px(22)
        anchors.left: modes.left
        spacing: KStyle.px(48)

        KTxtSwitch {
            id: crossScreen
            objectName: "crossScreenSwitch"
            text: qsTr("Cross-screen function")
            onToggled: {
                KConfigCommon.setScreen(checked)
                if (!FSwitchFunction)
                    return
                if (!checked) {
                    FSwitchFunction.stopMoveHookFunction()
                } else if (!FSwitchFunction.startMoveHookFunction()) {
                    // Fewer than two computers: the controller says so in the
                    // message line, and the switch goes back off.
                    crossScreen.checked = false
                    KConfigCommon.setScreen(false)
                }
            }
            KToolTip {
                shown: crossScreen.hovered
                y: crossScreen.height + KStyle.px(6)
                width: KStyle.px(320)
                text: qsTr("After this function is enabled, move the mouse to switch to the device inserted into the corresponding receiver")
            }
        }

        KTxtSwitchShared {
            id: sharing
        }
    }

    Text {
        id: messageLine
        objectName: "lanMessage"
        anchors.left: modes.left
        anchors.top: switches.bottom
        anchors.topMargin: KStyle.px(12)
        text: root.message
        color: root.messageOk ? KStyle.accent : "#ff4c4c"
        font.pixelSize: KStyle.px(13)
        opacity: 0
        Behavior on opacity { NumberAnimation { duration: 300 } }
        Timer {
            id: messageTimer
            interval: 4000
            onTriggered: messageLine.opacity = 0
        }
    }

    // The computers, left to right as the mouse knows them.
    Rectangle {
        anchors.top: messageLine.bottom
        anchors.topMargin: KStyle.px(12)
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: KStyle.px(24)
        radius: KStyle.px(12)
        color: "#ffffff"

        Text {
            objectName: "noDevice"
            anchors.centerIn: parent
            visible: !root.hasData
            text: qsTr("No Device Connect")
            color: KStyle.secondary2
            font.pixelSize: KStyle.px(16)
        }

        ListView {
            id: list
            objectName: "lanDeviceList"
            visible: root.hasData
            anchors.fill: parent
            anchors.margins: KStyle.px(26)
            orientation: ListView.Horizontal
            clip: true
            spacing: 0
            model: root.lanModel
            boundsBehavior: Flickable.StopAtBounds

            delegate: Item {
                id: entry
                readonly property bool last: index === list.count - 1
                readonly property bool absent: root.lanMode && model.address === "? ? ? ? ?"
                width: card.width + (last ? 0 : KStyle.px(56))
                height: list.height

                Rectangle {
                    id: card
                    objectName: "lanDevice" + index
                    width: KStyle.px(176)
                    height: KStyle.px(212)
                    anchors.verticalCenter: parent.verticalCenter
                    radius: KStyle.px(12)
                    color: model.isSelect ? "#f3f7ff" : "#ffffff"
                    border.color: model.isSelect ? "#4c84ff" : "#e3e8f2"

                    KImgBtn {
                        objectName: "lanDelete" + index
                        anchors.top: parent.top
                        anchors.right: parent.right
                        anchors.margins: KStyle.px(10)
                        width: KStyle.px(16)
                        height: width
                        visible: model.deviceID >= 0 && model.deviceID <= 5
                        normalImg: "qrc:/lanshare/delete.png"
                        onClicked: {
                            deletePopup.deviceID = model.deviceID
                            deletePopup.open()
                        }
                    }

                    Column {
                        anchors.centerIn: parent
                        width: parent.width - KStyle.px(24)
                        spacing: KStyle.px(8)

                        KPicture {
                            anchors.horizontalCenter: parent.horizontalCenter
                            width: KStyle.px(56)
                            height: width
                            source: model.isSelect ? "qrc:/lanshare/computer_current.png" : "qrc:/lanshare/computer.png"
                            opacity: entry.absent ? 0.45 : 1
                        }
                        Text {
                            width: parent.width
                            horizontalAlignment: Text.AlignHCenter
                            visible: model.isSelect
                            text: qsTr("Current device")
                            color: "#4c84ff"
                            font.pixelSize: KStyle.px(12)
                        }
                        Text {
                            width: parent.width
                            horizontalAlignment: Text.AlignHCenter
                            text: {
                                if (!root.lanMode)
                                    return qsTr("Device ") + root.slotName(model.deviceID)
                                if (model.text !== "" && model.text !== "???")
                                    return qsTr("Device name: ") + model.text
                                return qsTr("Device name: Device ") + root.slotName(model.deviceID)
                            }
                            color: KStyle.title
                            font.pixelSize: KStyle.px(13)
                            wrapMode: Text.WrapAnywhere
                            maximumLineCount: 2
                            elide: Text.ElideRight
                        }
                        Text {
                            width: parent.width
                            horizontalAlignment: Text.AlignHCenter
                            visible: root.lanMode
                            text: qsTr("IP: ") + model.address
                            color: KStyle.secondary
                            font.pixelSize: KStyle.px(12)
                            elide: Text.ElideRight
                        }
                        Text {
                            width: parent.width
                            horizontalAlignment: Text.AlignHCenter
                            visible: entry.absent
                            text: qsTr("Not online")
                            color: KStyle.secondary2
                            font.pixelSize: KStyle.px(12)
                        }
                    }
                }

                // Swaps this computer with its right-hand neighbour.
                Item {
                    visible: !entry.last
                    anchors.left: card.right
                    anchors.right: parent.right
                    anchors.verticalCenter: card.verticalCenter
                    height: KStyle.px(28)
                    Image {
                        objectName: "lanChange" + index
                        anchors.centerIn: parent
                        width: KStyle.px(24)
                        height: width
                        sourceSize.width: width
                        sourceSize.height: height
                        source: changeArea.pressed ? "qrc:/lanshare/change_clicked.png"
                              : changeArea.containsMouse ? "qrc:/lanshare/change_hover.png" : "qrc:/lanshare/change_normal.png"
                        MouseArea {
                            id: changeArea
                            anchors.fill: parent
                            anchors.margins: -KStyle.px(6)
                            hoverEnabled: true
                            cursorShape: Qt.PointingHandCursor
                            onClicked: if (h_lanDeviceList) h_lanDeviceList.changeDeviceArray(index, index + 1)
                        }
                    }
                }
            }
        }
    }

    FDeletePopup {
        id: deletePopup
        onSigConfirmed: if (FSwitchFunction) FSwitchFunction.onDeleteID(deviceID)
    }

    Connections {
        target: FSwitchFunction
        function onSigMessage(state, msg) {
            root.showMessage(state, msg)
        }
        function onSigGetDeviceData(state, msg) {
            if (!state)
                root.showMessage(false, msg)
        }
        function onSigUdpateLanList(buffer, size, currentID, array) {
            if (h_lanDeviceList)
                list.positionViewAtIndex(h_lanDeviceList.getCurrentIndex(), ListView.Contain)
        }
        function onHasDataChanged() {
            if (root.hasData && h_lanDeviceList)
                list.positionViewAtIndex(h_lanDeviceList.getCurrentIndex(), ListView.Contain)
        }
        // The detector also stops when the receiver goes.
        function onHookChanged() {
            crossScreen.checked = FSwitchFunction.hook
        }
    }

    Timer {
        id: startTimer
        interval: 5
        onTriggered: {
            root.lanMode = KConfigCommon.getLanMode()
            crossScreen.checked = KConfigCommon.getScreenState()
            sharing.checked = KConfigCommon.getClipboard()
            root.refresh()
        }
    }

    Component.onCompleted: {
        // The model type comes with the LAN device list.
        if (h_lanDeviceList) {
            lanModel = Qt.createQmlObject("import LanDeviceModel 1.0; HLanDeviceModel {}", root, "lanModel")
            lanModel.lanDeviceList = h_lanDeviceList
        }
        startTimer.start()
    }
}
