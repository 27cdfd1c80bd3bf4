// Prompts is an interface; this unit gives its meta-object and defaults a home.
#include "prompts.h"

#include "local_files.h"

#include <stdexcept>

namespace velkari {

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
