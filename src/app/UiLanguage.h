#pragma once

#include <QString>

#include <optional>

class QCoreApplication;

namespace splitac::app {

// The language of the user interface. The texts in the code are Chinese and shown as they are;
// English comes from a catalogue installed before the first window is made.
class UiLanguage final {
public:
    enum class Language { Chinese, English };

    UiLanguage() = delete;

    // "zh" or "en" (as given to --lang); nothing for anything else.
    static std::optional<Language> fromName(const QString &name);
    // English when the system's locale is English, Chinese otherwise.
    static Language systemLanguage();
    // Installs the catalogue for language on app (nothing to do for Chinese). False when the
    // English catalogue could not be loaded.
    static bool install(QCoreApplication &app, Language language);
};

} // namespace splitac::app
