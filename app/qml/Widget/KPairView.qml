import QtQuick 2.12
import "../Common"

// The pairing flow of one kind of device: choose the slot (and model), follow
// the step pictures, start, and read the result.
Item {
    id: root

    property string slotTitle: ""
    property var slotEntries: []
    property string slotPrompt: ""
    property string modelTitle: ""
    property var modelEntries: []
    property string buttonText: ""
    property string runningText: ""
    property string successText: ""
    property string failureText: ""
    property var stepPictures: []
    // Empty while no result is shown; "ok" or "failed" afterwards.
    property string result: ""
    property string detail: ""
    property bool running: false
    property int counter: 1
    readonly property int slot: slotChooser.currentIndex
    readonly property int model: modelChooser.currentIndex

    // The user asked to start with a slot chosen.
    signal sigStart(int slot, int model)
    // The prompt to show when nothing is chosen.
    signal sigMissing()

    function begin() {
        prompt.opacity = 0
        running = true
        result = ""
        detail = ""
    }

    function finish(ok, message) {
        running = false
        result = ok ? "ok" : "failed"
        detail = message
        restartSteps.restart()
    }

    Column {
        id: form
        anchors.left: parent.left
        anchors.leftMargin: KStyle.px(40)
        anchors.top: parent.top
        anchors.topMargin: KStyle.px(30)
        width: KStyle.px(320)
        spacing: KStyle.px(22)

        KPairChooser {
            id: slotChooser
            objectName: "pairSlot"
            width: parent.width
            title: root.slotTitle
            prompt: root.slotPrompt
            model: root.slotEntries
        }

        KPairChooser {
            id: modelChooser
            objectName: "pairModel"
            width: parent.width
            title: root.modelTitle
            prompt: root.slotPrompt
            model: root.modelEntries
            Component.onCompleted: currentIndex = root.modelEntries.length - 1 >= 0 ? Math.min(2, root.modelEntries.length - 1) : -1
        }

        Rectangle {
            id: startButton
            objectName: "pairStart"
            width: parent.width
            height: KStyle.px(44)
            radius: height / 2
            color: root.running ? "#a9c1fb" : startArea.containsMouse ? "#6681ff" : "#4881fd"
            Text {
                anchors.centerIn: parent
                text: root.running ? root.runningText : root.buttonText
                color: "#ffffff"
                font.pixelSize: KStyle.px(15)
            }
            MouseArea {
                id: startArea
                anchors.fill: parent
                hoverEnabled: true
                enabled: !root.running
                cursorShape: Qt.PointingHandCursor
                onClicked: {
                    if (root.slot < 0 || root.model < 0) {
                        prompt.opacity = 1
                        promptTimer.restart()
                        root.sigMissing()
                        return
                    }
                    root.sigStart(root.slot, root.model)
                }
            }
        }

        Text {
            id: prompt
            width: parent.width
            height: opacity > 0 ? implicitHeight : 0
            text: root.slotPrompt
            color: KStyle.error
            font.pixelSize: KStyle.px(12)
            opacity: 0
            Timer {
                id: promptTimer
                interval: 3000
                onTriggered: prompt.opacity = 0
            }
        }

        // The result of the last pairing.
        Rectangle {
            objectName: "pairResult"
            visible: root.result !== ""
            width: parent.width
            height: resultRow.implicitHeight + KStyle.px(28)
            radius: KStyle.px(10)
            color: "#ffffff"
            border.color: KStyle.separator
            Row {
                id: resultRow
                anchors.left: parent.left
                anchors.leftMargin: KStyle.px(16)
                anchors.verticalCenter: parent.verticalCenter
                spacing: KStyle.px(14)
                KPicture {
                    anchors.verticalCenter: parent.verticalCenter
                    width: KStyle.px(40)
                    height: width
                    source: root.result === "ok" ? "qrc:/complete.png" : "qrc:/error.png"
                }
                Column {
                    anchors.verticalCenter: parent.verticalCenter
                    width: form.width - KStyle.px(86)
                    spacing: KStyle.px(4)
                    Text {
                        objectName: "pairResultText"
                        width: parent.width
                        text: root.result === "ok" ? root.successText : root.failureText
                        color: "#878ca0"
                        font.pixelSize: KStyle.px(14)
                        wrapMode: Text.WordWrap
                    }
                    Text {
                        objectName: "pairResultDetail"
                        width: parent.width
                        visible: root.detail !== ""
                        text: root.detail
                        color: KStyle.light
                        font.pixelSize: KStyle.px(12)
                        wrapMode: Text.WordWrap
                    }
                }
            }
        }
    }

    // The steps, one after the other.
    Column {
        anchors.left: form.right
        anchors.leftMargin: KStyle.px(50)
        anchors.top: parent.top
        anchors.topMargin: KStyle.px(30)
        spacing: KStyle.px(14)

        KPicture {
            objectName: "pairStepPicture"
            width: KStyle.px(480)
            height: KStyle.px(300)
            source: root.stepPictures.length > 0
                    ? KTranslator.getPngUrl(root.stepPictures[Math.floor((root.counter - 1) / 2) % root.stepPictures.length])
                    : ""
        }

        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: KStyle.px(8)
            visible: root.stepPictures.length > 1
            Repeater {
                model: root.stepPictures.length
                Rectangle {
                    width: index === Math.floor((root.counter - 1) / 2) % root.stepPictures.length ? KStyle.px(18) : KStyle.px(8)
                    height: KStyle.px(8)
                    radius: height / 2
                    color: width > height ? KStyle.accent : "#d2d9ea"
                    Behavior on width { NumberAnimation { duration: 150 } }
                }
            }
        }
    }

    // The steps turn every two seconds; after a result they start again.
    Timer {
        interval: 1000
        repeat: true
        running: root.visible
        onTriggered: root.counter += 1
    }

    Timer {
        id: restartSteps
        interval: 2000
        onTriggered: root.counter = 1
    }
}
