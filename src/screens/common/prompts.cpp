// Prompts is an interface; this unit gives its meta-object and defaults a home.
#include "prompts.h"

#include "local_files.h"
#include "models/debug_log.h"

#include <stdexcept>

namespace velkari {

void showSnackOrLog(Prompts *prompts, const QString &message, bool isError)
{
    if (prompts)
        prompts->showSnack(message, isError);
    else
        debugLog(message);
}

QCoro::Task<bool> Prompts::saveFileCopy(QString suggestedName, QString sourcePath)
{
    QString error;
    auto bytes = readWholeFile(sourcePath, &error);
    if (!bytes)
        throw std::runtime_error(("Cannot read " + sourcePath + ": " + error).toStdString());
    const bool saved = co_await saveFile(suggestedName, std::move(*bytes));
    co_return saved;
}

} // namespace velkari
