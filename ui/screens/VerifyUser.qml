import QtQuick
import "../components"
import "../components/theme.js" as Theme

// The mailed verification code, and a way to send it to another e-mail.
Item {
    id: screen

    width: 1280
    height: 720

    Keys.onReturnPressed: btnVerify.activate()
    Keys.onEnterPressed: btnVerify.activate()

    MapBackground {}

    GameButton {
        objectName: "btnBack"
        anchors.left: parent.left
        anchors.leftMargin: 24
        y: 24
        width: 170
        height: 58
        icon: "IconBack"
        labelKey: "Back"
        fontSize: 20
        color: Theme.teal
        action: "NavigateToLogin"
    }

    Item {
        anchors.left: parent.left
        width: 520
        height: parent.height

        Image {
            anchors.horizontalCenter: parent.horizontalCenter
            y: 110
            width: 190
            height: 190
            sourceSize: Qt.size(190, 190)
            source: "../images/IconEnvelopeCode.svg"
        }
        Text {
            objectName: "VerificationTitle"
            anchors.horizontalCenter: parent.horizontalCenter
            y: 326
            width: 480
            height: 64
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            color: Theme.night
            font.family: Theme.titleFont
            font.pixelSize: 42
            font.bold: true
            fontSizeMode: Text.HorizontalFit
            minimumPixelSize: 24
        }
        Text {
            objectName: "VerificationTitleDetail"
            anchors.horizontalCenter: parent.horizontalCenter
            y: 410
            width: 440
            height: 170
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            color: Theme.inkSoft
            font.family: Theme.bodyFont
            font.pixelSize: 23
            fontSizeMode: Text.Fit
            minimumPixelSize: 14
        }
    }

    Card {
        anchors.right: parent.right
        anchors.rightMargin: 70
        anchors.verticalCenter: parent.verticalCenter
        width: 640
        height: 560

        LocalizedText {
            anchors.horizontalCenter: parent.horizontalCenter
            y: 22
            key: "VerifyCardTitle"
            color: Theme.ink
            font.family: Theme.titleFont
            font.pixelSize: 34
            font.bold: true
        }
        Column {
            anchors.horizontalCenter: parent.horizontalCenter
            y: 90
            spacing: 14

            InputField {
                objectName: "txtVerifyUser"
                width: 520
                placeholderKey: "VerificationCodePlaceholder"
                icon: "IconKey"
            }
            InlineError {
                objectName: "VerifyUserErrorMessage"
                visible: false
            }
            GameButton {
                id: btnVerify
                objectName: "btnVerify"
                width: 520
                height: 70
                labelKey: "ConfirmCode"
                fontSize: 24
                color: Theme.orange
                action: "VerifyUser"
            }
            Rectangle {
                width: 520
                height: 3
                radius: 2
                color: Theme.sand
            }
            LocalizedText {
                width: 520
                key: "ChangeEmailHint"
                color: Theme.inkSoft
                font.pixelSize: 19
                wrapMode: Text.WordWrap
            }
            InputField {
                objectName: "txtUserName"
                elementAliases: ["UserName"]
                width: 520
                height: 58
                placeholderKey: "NewEmailPlaceholder"
                icon: "IconMailInk"
            }
            GameButton {
                objectName: "btnUpdateEmail"
                width: 520
                height: 60
                labelKey: "SendToThisEmail"
                fontSize: 21
                color: Theme.teal
                action: "UpdateStudentEmail"
            }
        }
    }

    MessageDialog {
        objectName: "MessageDialoge"
        visible: false
    }
    ConfirmationDialog {
        objectName: "ConfirmationMessageDialoge"
        visible: false
    }
    AsyncLoader {
        objectName: "AsyncLoader"
        visible: false
    }
}
