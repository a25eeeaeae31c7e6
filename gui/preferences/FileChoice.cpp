/*
 * Runs a file dialog set up from a FileChoice and returns the absolute path picked, or nothing
 * when the dialog is cancelled or no file name comes back. Save mode accepts names of files that
 * do not exist yet, while open mode takes only existing ones.
 */
#include "gui/preferences/FileChoice.h"

#include <QFileDialog>
#include <QFileInfo>

#include "gui/desktop/AppMessageBox.h"

namespace quorvel {

std::optional<QString> chooseFile(QWidget* parent, const FileChoice& choice) {
    QFileDialog dialog(parent);
    dialog.setObjectName(QLatin1String(choice.objectName));
    const bool save = choice.mode == FileChoice::Mode::Save;
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    // A file picked for saving is appended to, never replaced: there is nothing to confirm.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, save);
    dialog.setNameFilter(choice.filter);
    dialog.setDefaultSuffix(choice.defaultSuffix);
    // An empty proposal leaves the dialog in its own starting folder. Otherwise it opens in the
    // proposed file's folder with its name filled in, so "/data/out.txt" opens "/data" with
    // "out.txt" selected.
    if (!choice.proposed.isEmpty()) {
        const QFileInfo proposed(choice.proposed);
        dialog.setDirectory(proposed.absolutePath());
        dialog.selectFile(proposed.fileName());
    }
    if (AppMessageBox::execDialog(dialog) != QDialog::Accepted)
        return std::nullopt;
    const QStringList files = dialog.selectedFiles();
    if (files.isEmpty() || files.first().isEmpty())
        return std::nullopt;
    // Made absolute so the path handed back does not depend on the working folder.
    return QFileInfo(files.first()).absoluteFilePath();
}

}  // namespace quorvel
