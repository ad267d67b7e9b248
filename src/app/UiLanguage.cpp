/*
 * Maps a --lang name or the system locale to a UI language and installs the English catalogue from
 * the resources; Chinese needs no catalogue.
 */
#include "app/UiLanguage.h"

#include <QCoreApplication>
#include <QLocale>
#include <QTranslator>

namespace splitac::app {

std::optional<UiLanguage::Language> UiLanguage::fromName(const QString &name) {
    if (name == QStringLiteral("zh"))
        return Language::Chinese;
    if (name == QStringLiteral("en"))
        return Language::English;
    return std::nullopt;
}

UiLanguage::Language UiLanguage::systemLanguage() {
    // The "C" locale of a bare environment is not a choice of English.
    return QLocale::system().language() == QLocale::English ? Language::English : Language::Chinese;
}

bool UiLanguage::install(QCoreApplication &app, Language language) {
    if (language == Language::Chinese)
        return true;
    // Parented to app, the translator lives as long as the application; a failed load deletes it
    // at once.
    auto *translator = new QTranslator(&app);
    if (!translator->load(QStringLiteral(":/i18n/splitac_en.qm"))) {
        delete translator;
        return false;
    }
    QCoreApplication::installTranslator(translator);
    return true;
}

} // namespace splitac::app
