#pragma once
// The main view's controls, as its parts reach them: made as children of the view, named,
// in their tab order.
class QCheckBox;
class QPlainTextEdit;
class QWidget;

namespace quorvel {

class CDestinationCombo;
class CQCoolButton;

struct ViewControls {
    static ViewControls create(QWidget* view);

    QPlainTextEdit* displayEdit = nullptr;
    CDestinationCombo* destinationCombo = nullptr;
    QCheckBox* autoAnswerCheck = nullptr;
    QPlainTextEdit* composeEdit = nullptr;
    CQCoolButton* sendButton = nullptr;
};

}  // namespace quorvel
