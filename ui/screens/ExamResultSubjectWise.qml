import QtQuick
import "../components"
import "../components/theme.js" as Theme

// The attempt's result in each Qudrat subject, the quantitative and the verbal
// part in two tabs; beside each bar the change since the previous attempt at
// the same level.
Item {
    id: screen

    width: 1280
    height: 720

    MapBackground {}

    // First in Tab order: it sits at the top of the screen; drawn over
    // what is laid out after it.
    GameButton {
        objectName: "btnBackButton"
        z: 1
        x: 40
        y: 20
        width: 180
        height: 58
        icon: "IconBack"
        labelKey: "Back"
        fontSize: 20
        color: Theme.orange
        action: "BackToExamResut"
    }

    LocalizedText {
        anchors.horizontalCenter: parent.horizontalCenter
        y: 26
        key: "ResultSubjectsTitle"
        color: Theme.night
        font.family: Theme.titleFont
        font.pixelSize: 38
        font.bold: true
    }

    Card {
        anchors.horizontalCenter: parent.horizontalCenter
        y: 96
        width: 1120
        height: 600

        Clickable {
            objectName: "btnQuantitativeTab"
            // A tab that says which of the two is showing.
            Accessible.role: Accessible.PageTab
            Accessible.checkable: true
            Accessible.checked: quantitativeSection.visible
            anchors.left: parent.left
            anchors.leftMargin: 60
            y: 40
            width: 200
            height: 70
            accessibleName: id_QuantitativeText.text
            action: "DisplayStageResults"
            actionArgs: ["2"]

            Rectangle {
                anchors.fill: parent
                radius: 20
                color: Theme.sand
                border.color: id_QuantitativeText.color
                border.width: 3
            }
            LocalizedText {
                id: id_QuantitativeText
                objectName: "QuantitativeText"
                anchors.centerIn: parent
                key: "ResultQuantitativeTab"
                color: "#45595A"
                font.pixelSize: 26
                font.bold: true
            }
        }

        Clickable {
            objectName: "btnLinguisticTab"
            // A tab that says which of the two is showing.
            Accessible.role: Accessible.PageTab
            Accessible.checkable: true
            Accessible.checked: linguisticsSection.visible
            anchors.left: parent.left
            anchors.leftMargin: 280
            y: 40
            width: 200
            height: 70
            accessibleName: id_LinguisticText.text
            action: "DisplayStageResults"
            actionArgs: ["3"]

            Rectangle {
                anchors.fill: parent
                radius: 20
                color: Theme.sand
                border.color: id_LinguisticText.color
                border.width: 3
            }
            LocalizedText {
                id: id_LinguisticText
                objectName: "LinguisticText"
                anchors.centerIn: parent
                key: "ResultLinguisticTab"
                color: "#45595A"
                font.pixelSize: 26
                font.bold: true
            }
        }

        Column {
            id: quantitativeSection
            objectName: "QuantitativeResultSection"
            anchors.horizontalCenter: parent.horizontalCenter
            y: 150
            width: 980
            spacing: 10

            Item {
                width: parent.width
                height: 76

                Clickable {
                    objectName: "Algebra_SubjectDetail"
                    anchors.fill: parent
                    accessibleName: id_Algebra_Heading.text + "، " + id_Algebra_ResultPercentage.text + (id_Algebra_Change.visible ? "، " + id_Algebra_Change.text : "")
                }
                LocalizedText {
                    id: id_Algebra_Heading
                    objectName: "Algebra_Heading"
                    anchors.left: parent.left
                    anchors.verticalCenter: parent.verticalCenter
                    width: 230
                    key: "ResultSubjectAlgebra"
                    color: "#45595A"
                    font.pixelSize: 24
                    font.bold: true
                    horizontalAlignment: Text.AlignLeft
                }
                FillImage {
                    objectName: "Algebra_ResultFillBar"
                    anchors.left: parent.left
                    anchors.leftMargin: 250
                    anchors.verticalCenter: parent.verticalCenter
                    width: 470
                    height: 34
                    image: "RedSCircleprite"
                    fillAmount: 0
                }
                Text {
                    id: id_Algebra_ResultPercentage
                    objectName: "Algebra_ResultPercentage"
                    anchors.left: parent.left
                    anchors.leftMargin: 740
                    anchors.verticalCenter: parent.verticalCenter
                    width: 110
                    text: "0 %"
                    color: Theme.ink
                    font.family: Theme.titleFont
                    font.pixelSize: 26
                    font.bold: true
                    horizontalAlignment: Text.AlignHCenter
                }
                Text {
                    id: id_Algebra_Change
                    objectName: "Algebra_Change"
                    anchors.left: parent.left
                    anchors.leftMargin: 860
                    anchors.verticalCenter: parent.verticalCenter
                    width: 110
                    visible: false
                    color: Theme.inkSoft
                    font.family: Theme.bodyFont
                    font.pixelSize: 22
                    font.bold: true
                    horizontalAlignment: Text.AlignHCenter
                }
            }
            Item {
                width: parent.width
                height: 76

                Clickable {
                    objectName: "Math_SubjectDetail"
                    anchors.fill: parent
                    accessibleName: id_Math_Heading.text + "، " + id_Math_ResultPercentage.text + (id_Math_Change.visible ? "، " + id_Math_Change.text : "")
                }
                LocalizedText {
                    id: id_Math_Heading
                    objectName: "Math_Heading"
                    anchors.left: parent.left
                    anchors.verticalCenter: parent.verticalCenter
                    width: 230
                    key: "ResultSubjectMath"
                    color: "#45595A"
                    font.pixelSize: 24
                    font.bold: true
                    horizontalAlignment: Text.AlignLeft
                }
                FillImage {
                    objectName: "Math_ResultFillBar"
                    anchors.left: parent.left
                    anchors.leftMargin: 250
                    anchors.verticalCenter: parent.verticalCenter
                    width: 470
                    height: 34
                    image: "RedSCircleprite"
                    fillAmount: 0
                }
                Text {
                    id: id_Math_ResultPercentage
                    objectName: "Math_ResultPercentage"
                    anchors.left: parent.left
                    anchors.leftMargin: 740
                    anchors.verticalCenter: parent.verticalCenter
                    width: 110
                    text: "0 %"
                    color: Theme.ink
                    font.family: Theme.titleFont
                    font.pixelSize: 26
                    font.bold: true
                    horizontalAlignment: Text.AlignHCenter
                }
                Text {
                    id: id_Math_Change
                    objectName: "Math_Change"
                    anchors.left: parent.left
                    anchors.leftMargin: 860
                    anchors.verticalCenter: parent.verticalCenter
                    width: 110
                    visible: false
                    color: Theme.inkSoft
                    font.family: Theme.bodyFont
                    font.pixelSize: 22
                    font.bold: true
                    horizontalAlignment: Text.AlignHCenter
                }
            }
            Item {
                width: parent.width
                height: 76

                Clickable {
                    objectName: "Number_SubjectDetail"
                    anchors.fill: parent
                    accessibleName: id_Number_Heading.text + "، " + id_Number_ResultPercentage.text + (id_Number_Change.visible ? "، " + id_Number_Change.text : "")
                }
                LocalizedText {
                    id: id_Number_Heading
                    objectName: "Number_Heading"
                    anchors.left: parent.left
                    anchors.verticalCenter: parent.verticalCenter
                    width: 230
                    key: "ResultSubjectNumber"
                    color: "#45595A"
                    font.pixelSize: 24
                    font.bold: true
                    horizontalAlignment: Text.AlignLeft
                }
                FillImage {
                    objectName: "Number_ResultFillBar"
                    anchors.left: parent.left
                    anchors.leftMargin: 250
                    anchors.verticalCenter: parent.verticalCenter
                    width: 470
                    height: 34
                    image: "RedSCircleprite"
                    fillAmount: 0
                }
                Text {
                    id: id_Number_ResultPercentage
                    objectName: "Number_ResultPercentage"
                    anchors.left: parent.left
                    anchors.leftMargin: 740
                    anchors.verticalCenter: parent.verticalCenter
                    width: 110
                    text: "0 %"
                    color: Theme.ink
                    font.family: Theme.titleFont
                    font.pixelSize: 26
                    font.bold: true
                    horizontalAlignment: Text.AlignHCenter
                }
                Text {
                    id: id_Number_Change
                    objectName: "Number_Change"
                    anchors.left: parent.left
                    anchors.leftMargin: 860
                    anchors.verticalCenter: parent.verticalCenter
                    width: 110
                    visible: false
                    color: Theme.inkSoft
                    font.family: Theme.bodyFont
                    font.pixelSize: 22
                    font.bold: true
                    horizontalAlignment: Text.AlignHCenter
                }
            }
            Item {
                width: parent.width
                height: 76

                Clickable {
                    objectName: "Statistic_SubjectDetail"
                    anchors.fill: parent
                    accessibleName: id_Statistic_Heading.text + "، " + id_Statistic_ResultPercentage.text + (id_Statistic_Change.visible ? "، " + id_Statistic_Change.text : "")
                }
                LocalizedText {
                    id: id_Statistic_Heading
                    objectName: "Statistic_Heading"
                    anchors.left: parent.left
                    anchors.verticalCenter: parent.verticalCenter
                    width: 230
                    key: "ResultSubjectStatistic"
                    color: "#45595A"
                    font.pixelSize: 24
                    font.bold: true
                    horizontalAlignment: Text.AlignLeft
                }
                FillImage {
                    objectName: "Statistic_ResultFillBar"
                    anchors.left: parent.left
                    anchors.leftMargin: 250
                    anchors.verticalCenter: parent.verticalCenter
                    width: 470
                    height: 34
                    image: "RedSCircleprite"
                    fillAmount: 0
                }
                Text {
                    id: id_Statistic_ResultPercentage
                    objectName: "Statistic_ResultPercentage"
                    anchors.left: parent.left
                    anchors.leftMargin: 740
                    anchors.verticalCenter: parent.verticalCenter
                    width: 110
                    text: "0 %"
                    color: Theme.ink
                    font.family: Theme.titleFont
                    font.pixelSize: 26
                    font.bold: true
                    horizontalAlignment: Text.AlignHCenter
                }
                Text {
                    id: id_Statistic_Change
                    objectName: "Statistic_Change"
                    anchors.left: parent.left
                    anchors.leftMargin: 860
                    anchors.verticalCenter: parent.verticalCenter
                    width: 110
                    visible: false
                    color: Theme.inkSoft
                    font.family: Theme.bodyFont
                    font.pixelSize: 22
                    font.bold: true
                    horizontalAlignment: Text.AlignHCenter
                }
            }
        }

        Column {
            id: linguisticsSection
            objectName: "LinguisticsResultSection"
            anchors.horizontalCenter: parent.horizontalCenter
            y: 150
            width: 980
            spacing: 10

            Item {
                width: parent.width
                height: 76

                Clickable {
                    objectName: "Verbal_Symmetry_SubjectDetail"
                    anchors.fill: parent
                    accessibleName: id_Verbal_Symmetry_Heading.text + "، " + id_Verbal_Symmetry_ResultPercentage.text + (id_Verbal_Symmetry_Change.visible ? "، " + id_Verbal_Symmetry_Change.text : "")
                }
                LocalizedText {
                    id: id_Verbal_Symmetry_Heading
                    objectName: "Verbal_Symmetry_Heading"
                    anchors.left: parent.left
                    anchors.verticalCenter: parent.verticalCenter
                    width: 230
                    key: "ResultSubjectVerbalSymmetry"
                    color: "#45595A"
                    font.pixelSize: 24
                    font.bold: true
                    horizontalAlignment: Text.AlignLeft
                }
                FillImage {
                    objectName: "Verbal_Symmetry_ResultFillBar"
                    anchors.left: parent.left
                    anchors.leftMargin: 250
                    anchors.verticalCenter: parent.verticalCenter
                    width: 470
                    height: 34
                    image: "RedSCircleprite"
                    fillAmount: 0
                }
                Text {
                    id: id_Verbal_Symmetry_ResultPercentage
                    objectName: "Verbal_Symmetry_ResultPercentage"
                    anchors.left: parent.left
                    anchors.leftMargin: 740
                    anchors.verticalCenter: parent.verticalCenter
                    width: 110
                    text: "0 %"
                    color: Theme.ink
                    font.family: Theme.titleFont
                    font.pixelSize: 26
                    font.bold: true
                    horizontalAlignment: Text.AlignHCenter
                }
                Text {
                    id: id_Verbal_Symmetry_Change
                    objectName: "Verbal_Symmetry_Change"
                    anchors.left: parent.left
                    anchors.leftMargin: 860
                    anchors.verticalCenter: parent.verticalCenter
                    width: 110
                    visible: false
                    color: Theme.inkSoft
                    font.family: Theme.bodyFont
                    font.pixelSize: 22
                    font.bold: true
                    horizontalAlignment: Text.AlignHCenter
                }
            }
            Item {
                width: parent.width
                height: 76

                Clickable {
                    objectName: "Complete_Sentences_SubjectDetail"
                    anchors.fill: parent
                    accessibleName: id_Complete_Sentences_Heading.text + "، " + id_Complete_Sentences_ResultPercentage.text + (id_Complete_Sentences_Change.visible ? "، " + id_Complete_Sentences_Change.text : "")
                }
                LocalizedText {
                    id: id_Complete_Sentences_Heading
                    objectName: "Complete_Sentences_Heading"
                    anchors.left: parent.left
                    anchors.verticalCenter: parent.verticalCenter
                    width: 230
                    key: "ResultSubjectCompleteSentences"
                    color: "#45595A"
                    font.pixelSize: 24
                    font.bold: true
                    horizontalAlignment: Text.AlignLeft
                }
                FillImage {
                    objectName: "Complete_Sentences_ResultFillBar"
                    anchors.left: parent.left
                    anchors.leftMargin: 250
                    anchors.verticalCenter: parent.verticalCenter
                    width: 470
                    height: 34
                    image: "RedSCircleprite"
                    fillAmount: 0
                }
                Text {
                    id: id_Complete_Sentences_ResultPercentage
                    objectName: "Complete_Sentences_ResultPercentage"
                    anchors.left: parent.left
                    anchors.leftMargin: 740
                    anchors.verticalCenter: parent.verticalCenter
                    width: 110
                    text: "0 %"
                    color: Theme.ink
                    font.family: Theme.titleFont
                    font.pixelSize: 26
                    font.bold: true
                    horizontalAlignment: Text.AlignHCenter
                }
                Text {
                    id: id_Complete_Sentences_Change
                    objectName: "Complete_Sentences_Change"
                    anchors.left: parent.left
                    anchors.leftMargin: 860
                    anchors.verticalCenter: parent.verticalCenter
                    width: 110
                    visible: false
                    color: Theme.inkSoft
                    font.family: Theme.bodyFont
                    font.pixelSize: 22
                    font.bold: true
                    horizontalAlignment: Text.AlignHCenter
                }
            }
            Item {
                width: parent.width
                height: 76

                Clickable {
                    objectName: "Contextual_error_SubjectDetail"
                    anchors.fill: parent
                    accessibleName: id_Contextual_error_Heading.text + "، " + id_Contextual_error_ResultPercentage.text + (id_Contextual_error_Change.visible ? "، " + id_Contextual_error_Change.text : "")
                }
                LocalizedText {
                    id: id_Contextual_error_Heading
                    objectName: "Contextual_error_Heading"
                    anchors.left: parent.left
                    anchors.verticalCenter: parent.verticalCenter
                    width: 230
                    key: "ResultSubjectContextualError"
                    color: "#45595A"
                    font.pixelSize: 24
                    font.bold: true
                    horizontalAlignment: Text.AlignLeft
                }
                FillImage {
                    objectName: "Contextual_error_ResultFillBar"
                    anchors.left: parent.left
                    anchors.leftMargin: 250
                    anchors.verticalCenter: parent.verticalCenter
                    width: 470
                    height: 34
                    image: "RedSCircleprite"
                    fillAmount: 0
                }
                Text {
                    id: id_Contextual_error_ResultPercentage
                    objectName: "Contextual_error_ResultPercentage"
                    anchors.left: parent.left
                    anchors.leftMargin: 740
                    anchors.verticalCenter: parent.verticalCenter
                    width: 110
                    text: "0 %"
                    color: Theme.ink
                    font.family: Theme.titleFont
                    font.pixelSize: 26
                    font.bold: true
                    horizontalAlignment: Text.AlignHCenter
                }
                Text {
                    id: id_Contextual_error_Change
                    objectName: "Contextual_error_Change"
                    anchors.left: parent.left
                    anchors.leftMargin: 860
                    anchors.verticalCenter: parent.verticalCenter
                    width: 110
                    visible: false
                    color: Theme.inkSoft
                    font.family: Theme.bodyFont
                    font.pixelSize: 22
                    font.bold: true
                    horizontalAlignment: Text.AlignHCenter
                }
            }
            Item {
                width: parent.width
                height: 76

                Clickable {
                    objectName: "Reading_comprehension_SubjectDetail"
                    anchors.fill: parent
                    accessibleName: id_Reading_comprehension_Heading.text + "، " + id_Reading_comprehension_ResultPercentage.text + (id_Reading_comprehension_Change.visible ? "، " + id_Reading_comprehension_Change.text : "")
                }
                LocalizedText {
                    id: id_Reading_comprehension_Heading
                    objectName: "Reading_comprehension_Heading"
                    anchors.left: parent.left
                    anchors.verticalCenter: parent.verticalCenter
                    width: 230
                    key: "ResultSubjectReadingComprehension"
                    color: "#45595A"
                    font.pixelSize: 24
                    font.bold: true
                    horizontalAlignment: Text.AlignLeft
                }
                FillImage {
                    objectName: "Reading_comprehension_ResultFillBar"
                    anchors.left: parent.left
                    anchors.leftMargin: 250
                    anchors.verticalCenter: parent.verticalCenter
                    width: 470
                    height: 34
                    image: "RedSCircleprite"
                    fillAmount: 0
                }
                Text {
                    id: id_Reading_comprehension_ResultPercentage
                    objectName: "Reading_comprehension_ResultPercentage"
                    anchors.left: parent.left
                    anchors.leftMargin: 740
                    anchors.verticalCenter: parent.verticalCenter
                    width: 110
                    text: "0 %"
                    color: Theme.ink
                    font.family: Theme.titleFont
                    font.pixelSize: 26
                    font.bold: true
                    horizontalAlignment: Text.AlignHCenter
                }
                Text {
                    id: id_Reading_comprehension_Change
                    objectName: "Reading_comprehension_Change"
                    anchors.left: parent.left
                    anchors.leftMargin: 860
                    anchors.verticalCenter: parent.verticalCenter
                    width: 110
                    visible: false
                    color: Theme.inkSoft
                    font.family: Theme.bodyFont
                    font.pixelSize: 22
                    font.bold: true
                    horizontalAlignment: Text.AlignHCenter
                }
            }
            Item {
                width: parent.width
                height: 76

                Clickable {
                    objectName: "Link_and_difference_oddity_SubjectDetail"
                    anchors.fill: parent
                    accessibleName: id_Link_and_difference_oddity_Heading.text + "، " + id_Link_and_difference_oddity_ResultPercentage.text + (id_Link_and_difference_oddity_Change.visible ? "، " + id_Link_and_difference_oddity_Change.text : "")
                }
                LocalizedText {
                    id: id_Link_and_difference_oddity_Heading
                    objectName: "Link_and_difference_oddity_Heading"
                    anchors.left: parent.left
                    anchors.verticalCenter: parent.verticalCenter
                    width: 230
                    key: "ResultSubjectOddWord"
                    color: "#45595A"
                    font.pixelSize: 24
                    font.bold: true
                    horizontalAlignment: Text.AlignLeft
                }
                FillImage {
                    objectName: "Link_and_difference_oddity_ResultFillBar"
                    anchors.left: parent.left
                    anchors.leftMargin: 250
                    anchors.verticalCenter: parent.verticalCenter
                    width: 470
                    height: 34
                    image: "RedSCircleprite"
                    fillAmount: 0
                }
                Text {
                    id: id_Link_and_difference_oddity_ResultPercentage
                    objectName: "Link_and_difference_oddity_ResultPercentage"
                    anchors.left: parent.left
                    anchors.leftMargin: 740
                    anchors.verticalCenter: parent.verticalCenter
                    width: 110
                    text: "0 %"
                    color: Theme.ink
                    font.family: Theme.titleFont
                    font.pixelSize: 26
                    font.bold: true
                    horizontalAlignment: Text.AlignHCenter
                }
                Text {
                    id: id_Link_and_difference_oddity_Change
                    objectName: "Link_and_difference_oddity_Change"
                    anchors.left: parent.left
                    anchors.leftMargin: 860
                    anchors.verticalCenter: parent.verticalCenter
                    width: 110
                    visible: false
                    color: Theme.inkSoft
                    font.family: Theme.bodyFont
                    font.pixelSize: 22
                    font.bold: true
                    horizontalAlignment: Text.AlignHCenter
                }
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
