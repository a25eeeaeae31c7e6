#pragma once
// Picking a file for a page's path field: the desktop's file dialog, run through
// AppMessageBox so that a test can pick the file in its dialog inspector.
#include <optional>

#include <QString>

class QWidget;

namespace quorvel {

struct FileChoice {
    enum class Mode { Open, Save };

    const char* objectName;  // the dialog's, as tests find it
    Mode mode = Mode::Open;
    QString filter;         // "Sound Files (*.wav)"; ";;" between several
    QString defaultSuffix;  // added to a name typed without one
    QString proposed;       // the file selected when the dialog opens
};

// The path of the file chosen; nothing when the dialog was cancelled.
std::optional<QString> chooseFile(QWidget* parent, const FileChoice& choice);

}  // namespace quorvel
