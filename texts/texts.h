// Every text the program formats or shows to the user, each held once as a
// LocalizedText: the Russian piece, a NUL, the English piece, a NUL and a
// closing NUL. Texts are UTF-8. Callers pick the piece with SelectText().
#pragma once

#include <span>

// Holds both languages behind one pointer, Russian first and English after it, the order of
// kLanguageRussian (0) and kLanguageEnglish (1). Copying the struct copies only the pointer: the
// bytes belong to a string literal, live as long as the program and are freed by no one. Callers
// format whichever piece is current with the same arguments, so the two pieces of a text need the
// same placeholders in the same order. kTextUpdateIncomplete, for one, takes %u and then %s in
// both languages; turning them round in one piece alone would misread the arguments in that
// language.
struct LocalizedText {
    // Must not be null and must point at two NUL-ended pieces in one block, since EnglishPiece()
    // checks neither. A literal written without "\0" between the pieces has only its own closing
    // NUL, and the English piece would then be looked for past its end. Read as an ordinary C
    // string, this pointer shows the Russian piece alone, because reading stops at the first NUL;
    // strlen() of it is therefore the length of that piece and not of the whole text.
    const char* pieces;
};

// The two pieces of a text, for tables made at compile time (the window's
// form translation); at run time SelectText() picks the piece.
constexpr const char* RussianPiece(LocalizedText text) {
    // The block starts with the Russian piece and the first NUL ends it, so the pointer serves
    // unchanged as a C string. An empty Russian piece gives "", as the pointer then stands on that
    // NUL. A null `pieces` would come back as null here, while EnglishPiece() would read through
    // it.
    return text.pieces;
}
// Finds the English piece by walking over the Russian one, as no offset is stored; the cost grows
// with the length of the Russian text, on every call made at run time. In a table made at compile
// time the walk is done by the compiler, which rejects a null pointer or a read past the literal's
// end. The same mistake in a call at run time is undefined behaviour with no such check.
constexpr const char* EnglishPiece(LocalizedText text) {
    const char* piece = text.pieces;
    // Steps over bytes, not letters. That is right for UTF-8, where no byte of a multi-byte
    // character is zero, so the first zero byte can only be the separator. "Дата" in
    // kTextHistoryDate is four letters but eight bytes, and the loop takes eight steps. Line
    // breaks and placeholders inside a piece are ordinary bytes here. With an empty Russian piece
    // the loop does not run at all, and the English piece is the one that starts at the second
    // byte.
    while (*piece != '\0') {
        ++piece;
    }
    // `piece` stands on the separator, and the English text starts one byte on; without the + 1
    // the result would be an empty string. In kTextCaptionError the six letters of "Ошибка" fill
    // bytes 0 to 11, the separator is byte 12, and the pointer returned is byte 13, the E of
    // "Error". When the English piece is empty, this is the address of a NUL still inside the
    // literal, so the result is "" and not a pointer past the end.
    return piece + 1;
}

// One row per text: constant name, Russian piece, English piece. The list
// drives both the constants and AllLocalizedTexts(), so a test can check
// every text of the program without anyone keeping a second list.
// Blanks inside the log texts line the values up in the fixed-pitch log.
#define TOUCHFLASH_TEXTS(X)                                                                       \
    /* Main window */                                                                             \
    X(kTextWindowTitle, "Программа обновления QOR ZAVUV-I2C-VOSKET. Версия %s (© QOR)",           \
      "Update program QOR ZAVUV-I2C-VOSKET. Version %s (© QOR)")                                  \
    /* The title during an update: its percent before the usual title */                          \
    X(kTextTitleProgress, "%d %% — %s", "%d %% — %s")                                             \
    /* Message box captions */                                                                    \
    X(kTextCaptionError, "Ошибка", "Error")                                                       \
    X(kTextCaptionQuestion, "Вопрос", "Question")                                                 \
    X(kTextCaptionWarning, "Предупреждение", "Warning")                                           \
    X(kTextCaptionInformation, "Информация", "Information")                                       \
    /* Link result codes; %s of the first two takes the name of the HID library */                \
    X(kTextResultNoErrors, "Нет ошибок", "No errors")                                             \
    X(kTextResultNoLibrary, "Ошибка загрузки драйвера %s", "Error loading driver %s")             \
    X(kTextResultNoFunction, "Отсутствует функция в драйвере %s",                                 \
      "There is no function in the driver %s")                                                    \
    X(kTextResultCommError, "Ошибка обмена данными с контроллером",                               \
      "Failed to communicate with the controller")                                                \
    X(kTextResultDisconnected, "Контроллер отключен", "Controller is disconnected")               \
    X(kTextResultTimeout, "Вышел таймаут ожидания ответа", "Out of the timeout response")         \
    X(kTextResultAccessDenied,                                                                    \
      "Нет доступа к контроллеру: установите правило udev, описанное в README",                   \
      "Access to the controller was denied: install the udev rule described in the README")       \
    X(kTextResultAccessDeniedWindows,                                                             \
      "Система запретила доступ к контроллеру",                                                   \
      "Access to the controller was denied by the system")                                        \
    X(kTextResultBridgeInUse, "Контроллер занят другой программой",                               \
      "The controller is in use by another program")                                              \
    X(kTextResultStopped, "Запись прошивки остановлена по запросу",                               \
      "Firmware writing stopped on request")                                                      \
    X(kTextResultStoppedInBootLoader,                                                             \
      "Запись прошивки остановлена: контроллер в загрузчике без рабочей прошивки; "               \
      "обновите его ещё раз",                                                                     \
      "Firmware writing stopped: the controller is in its boot loader without working "           \
      "firmware; update it again")                                                                \
    X(kTextResultBadParameters, "Ошибка в параметрах", "Error in parameters")                     \
    X(kTextResultFailed, "Ошибка результата", "Failed result")                                    \
    X(kTextResultBridgeInfoFailed, "Не удалось прочитать USB-сведения моста",                     \
      "Reading the bridge's USB information failed")                                              \
    X(kTextResultNotStarted, "Контроллер не запустил новую прошивку",                             \
      "The controller did not start the new firmware")                                            \
    X(kTextResultUnknown, "Неизвестная ошибка USB: %d", "Unknown error USB: %d")                  \
    /* Connection monitor */                                                                      \
    X(kTextBannerDisconnected, "********** Контроллер отключен **********",                       \
      "******** Controller is disconnected **********")                                           \
    X(kTextBannerConnected, "********** Контроллер подключен *********",                          \
      "******** Controller is connected *************")                                           \
    X(kTextStatusConnected, "Контроллер \"%s\" подключен", "Controller \"%s\" is connected")      \
    X(kTextStatusConnectedDots, "Контроллер \"%s\" подключен%s",                                  \
      "Controller \"%s\" is connected%s")                                                         \
    /* Device information */                                                                      \
    X(kTextBannerDevice, "**************** Устройство ****************",                          \
      "******************* Device *******************")                                           \
    X(kTextInfoName, "Контроллер        \"%s\"", "Controller          \"%s\"")                    \
    X(kTextInfoSerial, "Серийный номер    %lu", "The serial number   %lu")                        \
    X(kTextInfoBootVersion, "Версия загрузчика %u.%02u", "Boot version        %u.%02u")           \
    X(kTextInfoAppVersion, "Версия приложения %u.%02u", "Application version %u.%02u")            \
    X(kTextInfoNoApp, "Версия приложения (Приложение не загружено)",                              \
      "Application version (application is not loaded)")                                          \
    /* Reset */                                                                                   \
    X(kTextResetFailed, "Ошибка сброса устройства\n%s", "Failed to reset the device\n%s")         \
    /* Firmware file */                                                                           \
    X(kTextFileOpenError, "Ошибка открытия файла \"%s%s\"", "Error opening file \"%s%s\"")        \
    X(kTextFileSizeError, "Ошибка размера файла \"%s%s\"", "Error file size \"%s%s\"")            \
    X(kTextFileReadError, "Ошибка чтения файла \"%s%s\"", "Error reading file \"%s%s\"")          \
    X(kTextFileCrcError, "Ошибка файла \"%s%s\"", "Error in file \"%s%s\"")                       \
    X(kTextFileSerialError, "Обновление не для этого серийного номера устройства",                \
      "No update for this serial number")                                                         \
    X(kTextBannerUpdate, "**************** Обновление ****************",                          \
      "******************* Update *******************")                                           \
    X(kTextUpdateFile, "Файл обновления   \"%s%s\"", "The update file           \"%s%s\"")        \
    X(kTextUpdateFileVersion, "Версия приложения %u.%02u", "Application version       %u.%02u")   \
    /* The file's trust: its SHA-256 and its signature */                                         \
    X(kTextFileSigned, "Подпись ключом    %s \"%s\"", "Signed with key           %s \"%s\"")      \
    X(kTextFileOtherSha256, "SHA-256 файла \"%s%s\" равна %s, а ожидалась %s",                    \
      "The SHA-256 of file \"%s%s\" is %s, not the expected %s")                                  \
    X(kTextFileNotExpected, "Файл \"%s%s\" не тот, что ожидался",                                 \
      "File \"%s%s\" is not the one expected")                                                    \
    X(kTextFileUnsigned,                                                                          \
      "Файл \"%s%s\" не подписан, а принимается только подписанная прошивка",                     \
      "File \"%s%s\" is not signed, and only signed firmware is accepted")                        \
    X(kTextFileSignatureBad, "Подпись файла \"%s%s\" не подходит к файлу",                        \
      "The signature of file \"%s%s\" does not match the file")                                   \
    X(kTextFileSignatureBadComment,                                                               \
      "Доверенный комментарий подписи файла \"%s%s\" не проходит проверку",                       \
      "The trusted comment of the signature of file \"%s%s\" does not verify")                    \
    X(kTextFileSignatureUnknownKey, "Файл \"%s%s\" подписан ключом %s, которому нет доверия",     \
      "File \"%s%s\" is signed with key %s, which is not trusted")                                \
    X(kTextFileSignatureUnreadable, "Подпись \"%s%s.minisig\" не читается",                       \
      "The signature \"%s%s.minisig\" cannot be read")                                            \
    X(kTextKeyFileUnreadable, "Файл \"%s\" не читается как открытый ключ minisign",               \
      "The file \"%s\" cannot be read as a minisign public key")                                  \
    /* Firmware update */                                                                         \
    X(kTextReadConfigError, "Ошибка чтения конфигурации устройства\n%s",                          \
      "Error reading the device configuration\n%s")                                               \
    X(kTextWrongProduct, "Это обновление не для данного устройства",                              \
      "This update is not for this device")                                                       \
    X(kTextWrongType, "Это обновление не для данного типа устройства",                            \
      "This update is not for this type of device")                                               \
    X(kTextSameVersion, "Вы пытаетесь загрузить такую же версию как и в устройстве\nПродолжаем?", \
      "Are you trying to download the same version as in the device\nContinue?")                  \
    X(kTextOlderVersion,                                                                          \
      "Вы пытаетесь загрузить более старую версию, чем в устройстве\nПродолжаем?",                \
      "Are you trying to download an older version than the device\nContinue?")                   \
    X(kTextProgressCaption, "Обновление программного обеспечения", "Firmware update")             \
    X(kTextUpdateFailed, "Ошибка обновления прошивки\n%s", "Failed to update the firmware\n%s")   \
    X(kTextStillInApplication,                                                                    \
      "Контроллер вернулся в приложение, а не в загрузчик: прошивка не отправлена",               \
      "The controller came back running its application, not its boot loader: "                   \
      "the firmware was not sent")                                                                \
    X(kTextUpdateIncomplete,                                                                      \
      "Записано, но блоков без подтверждения: %u (смещения %s): образ может быть неполным; "      \
      "обновите ещё раз",                                                                         \
      "Written, but %u chunks were not acknowledged (offsets %s): the image may be incomplete; "  \
      "update again")                                                                             \
    X(kTextUpdated, "Устройство обновлено до версии %u.%02u",                                     \
      "The device is updated to version %u.%02u")                                                 \
    /* A failed or declined update's end in the window */                                         \
    X(kTextStatusUpdateFailed, "Обновление прошивки не удалось", "The firmware update failed")    \
    X(kTextLogUpdateFailed, "Обновление не удалось: записано %u из %u байт. Причина: %s. %s",     \
      "The update failed: %u of %u bytes written. Why: %s. %s")                                   \
    X(kTextAdviceBootLoader, "Контроллер остаётся в загрузчике: обновите его ещё раз",            \
      "The controller stays in its boot loader: update it again")                                 \
    X(kTextAdviceUnchanged, "Прошивка контроллера не изменилась",                                 \
      "The controller's firmware is unchanged")                                                   \
    X(kTextAdviceUpdateAgain, "Обновите контроллер ещё раз", "Update the controller again")       \
    X(kTextLogUpdateNotWritten, "Обновление не выполнено, ничего не записано: %s",                \
      "The update was not carried out, nothing was written: %s")                                  \
    X(kTextLogUpdateDeclined, "Обновление отменено: ничего не записано",                          \
      "The update was cancelled: nothing was written")                                            \
    /* Command line; its help is kTextCliHelpUsage below and the texts of its options */          \
    X(kTextCliSeeHelp, "%s\nПодробнее: touchflash-cli --help", "%s\nSee touchflash-cli --help")   \
    X(kTextCliNoCommand, "Не указана команда", "No command given")                                \
    X(kTextCliUnknownCommand, "Неизвестная команда \"%s\"", "Unknown command \"%s\"")             \
    X(kTextCliUnknownOption, "Неизвестный параметр \"%s\"", "Unknown option \"%s\"")              \
    X(kTextCliNeedsValue, "Параметру %s нужно значение", "The option %s needs a value")           \
    X(kTextCliBadLanguage, "Язык должен быть ru или en, а не \"%s\"",                             \
      "The language must be ru or en, not \"%s\"")                                                \
    X(kTextCliNeedsFile, "Команде update нужен файл прошивки",                                    \
      "The update command needs a firmware file")                                                 \
    X(kTextCliExtraArgument, "Лишний аргумент \"%s\"", "Unexpected argument \"%s\"")              \
    X(kTextCliOptionNotFor, "Параметр %s не относится к команде %s",                              \
      "The option %s does not apply to the command %s")                                           \
    X(kTextCliVersion, "touchflash-cli, версия %s", "touchflash-cli, version %s")                 \
    X(kTextCliBridgeLine, "%s  порт %s  серийный номер \"%s\"  \"%s\" \"%s\"  %s",                \
      "%s  port %s  serial number \"%s\"  \"%s\" \"%s\"  %s")                                     \
    X(kTextCliBridgeReady, "можно открыть", "can be opened")                                      \
    X(kTextCliBridgeOther, "другое устройство с теми же кодами",                                  \
      "another device with the same IDs")                                                         \
    X(kTextCliBridgesFound, "Найдено мостов: %d", "Bridges found: %d")                            \
    X(kTextCliInfoMode, "Работает          %s", "Running             %s")                         \
    X(kTextCliModeApplication, "приложение", "application")                                       \
    X(kTextCliModeBootLoader, "загрузчик", "boot loader")                                         \
    X(kTextCliResetDone, "Устройство сброшено", "The device has been reset")                      \
    X(kTextCliQuestionDeclined, "%s: ответ «нет»", "%s: answered no")                             \
    X(kTextCliQuestionUnasked,                                                                    \
      "%s: не подтверждено (спросить негде: нет терминала; %s или --yes отвечает «да»)",          \
      "%s: not confirmed (no terminal to ask on; %s or --yes answers yes)")                       \
    X(kTextCliProgressLine, "%s: %d %% (%u из %u байт)", "%s: %d %% (%u of %u bytes)")            \
    X(kTextCliProgressBar, "%s [%s] %3d %%  %u/%u байт  осталось %s",                             \
      "%s [%s] %3d %%  %u/%u bytes  %s left")                                                     \
    X(kTextCliStopping, "Остановка перед следующим блоком... (повторное Ctrl+C - выход сразу)",   \
      "Stopping before the next chunk... (Ctrl+C again quits at once)")                           \
    X(kTextCliInterrupted, "Прервано: записано байт: %u; контроллер оставлен как есть",           \
      "Interrupted after %u bytes written; the controller is left as it is")                      \
    X(kTextCliRecordRequired,                                                                     \
      "История обновлений не записывается, а --require-record требует записи: %s",                \
      "The update history cannot be written, and --require-record requires its record: %s")       \
    /* The command line: bridges with their controllers, the choice of one, the wait */           \
    X(kTextCliInterruptedInBootLoader,                                                            \
      "Прервано: записано байт: %u; контроллер в загрузчике без рабочей прошивки, "               \
      "обновите его ещё раз",                                                                     \
      "Interrupted after %u bytes written: the controller is in its boot loader without "         \
      "working firmware; update it again")                                                        \
    X(kTextCliControllerLine,                                                                     \
      "  контроллер \"%s\"  серийный номер %lu  приложение %s  загрузчик %s  работает %s",        \
      "  controller \"%s\"  serial number %lu  application %s  boot loader %s  running %s")       \
    X(kTextCliControllerUnread, "  контроллер не прочитан: %s", "  controller not read: %s")      \
    X(kTextCliAppNotLoaded, "не загружено", "not loaded")                                         \
    X(kTextCliCandidateLine, "  %s  серийный номер USB \"%s\"", "  %s  USB serial number \"%s\"") \
    X(kTextCliCandidateSerial, "  серийный номер контроллера %lu",                                \
      "  controller serial number %lu")                                                           \
    X(kTextCliSeveralControllers,                                                                 \
      "Подключено несколько контроллеров: выберите один с --device или --serial",                 \
      "Several controllers are plugged in: choose one with --device or --serial")                 \
    X(kTextCliDeviceMatchesSeveral,                                                               \
      "Под --device \"%s\" подходит несколько мостов: выберите мост по пути "                     \
      "или контроллер с --serial",                                                                \
      "Several bridges match --device \"%s\": choose one by its path, "                           \
      "or the controller with --serial")                                                          \
    X(kTextCliSerialMatchesSeveral,                                                               \
      "Серийный номер %lu сообщает несколько контроллеров: выберите мост "                        \
      "по пути с --device",                                                                       \
      "Several controllers report serial number %lu: choose the bridge by its path "              \
      "with --device")                                                                            \
    X(kTextCliDeviceMatchesNone, "Ни один мост не подходит под --device \"%s\"",                  \
      "No bridge matches --device \"%s\"")                                                        \
    X(kTextCliSerialMatchesNone, "Ни один контроллер не сообщает серийный номер %lu",             \
      "No controller reports serial number %lu")                                                  \
    X(kTextCliPluggedBridges, "Подключены:", "Plugged in:")                                       \
    X(kTextCliNoBridgePlugged, "Не подключено ни одного моста", "No bridge is plugged in")        \
    X(kTextCliWaiting, "Ожидание контроллера... (Ctrl+C прерывает)",                              \
      "Waiting for the controller... (Ctrl+C ends the wait)")                                     \
    X(kTextCliWaitElapsed, "Контроллер не появился за %u с", "No controller came within %u s")    \
    X(kTextCliWaitInterrupted, "Ожидание контроллера прервано",                                   \
      "The wait for the controller was interrupted")                                              \
    /* update --check: what an update would do */                                                 \
    X(kTextCliNoApplication, "приложения нет", "no application")                                  \
    X(kTextCliCheckNewer,                                                                         \
      "Проверка пройдена: обновление запишет версию %s (в контроллере: %s); "                     \
      "ничего не записано",                                                                       \
      "Check passed: an update would write version %s (the controller runs %s); "                 \
      "nothing was written")                                                                      \
    X(kTextCliCheckSame,                                                                          \
      "Проверка пройдена: обновление запишет ту же версию %s ещё раз; "                           \
      "ничего не записано",                                                                       \
      "Check passed: an update would write the same version %s again; nothing was written")       \
    X(kTextCliCheckOlder,                                                                         \
      "Проверка пройдена: обновление запишет более старую версию %s "                             \
      "(в контроллере: %s); ничего не записано",                                                  \
      "Check passed: an update would write the older version %s (the controller runs %s); "       \
      "nothing was written")                                                                      \
    X(kTextCliCheckSameRefused,                                                                   \
      "В контроллере уже версия %s: без --allow-reinstall или --yes "                             \
      "обновление не запишет её снова",                                                           \
      "The controller already runs version %s: an update would not write it again "               \
      "without --allow-reinstall or --yes")                                                       \
    X(kTextCliCheckOlderRefused,                                                                  \
      "В контроллере более новая версия %s: без --allow-older или --yes "                         \
      "обновление не запишет %s",                                                                 \
      "The controller runs the newer version %s: an update would not write %s "                   \
      "without --allow-older or --yes")                                                           \
    /* The meaning of each exit code of touchflash-cli, for its help */                           \
    X(kTextExitSuccess, "успешно", "success")                                                     \
    X(kTextExitLinkFailure, "ошибка связи (какая - сказано в тексте)",                            \
      "link failure (the text says which)")                                                       \
    X(kTextExitUsage, "ошибка в вызове", "usage error")                                           \
    X(kTextExitFileRefused,                                                                       \
      "файл прошивки отклонён (нет файла, велик, не читается, повреждён,\n"                       \
      "не тот, что ожидался, или без подписи, которая нужна);\n"                                  \
      "для history: история не читается",                                                         \
      "firmware file refused (missing, too large, unreadable, damaged,\n"                         \
      "not the file meant, or not signed as required);\n"                                         \
      "for history: the history cannot be read")                                                  \
    X(kTextExitNotForController,                                                                  \
      "файл не для этого контроллера (код изделия, тип или серийный номер)",                      \
      "the file is not for this controller (product code, type or serial number)")                \
    X(kTextExitVersionNotConfirmed,                                                               \
      "та же или более старая версия не подтверждена\n"                                           \
      "(ответ «нет», или нет терминала и нет --yes, --allow-reinstall или --allow-older)",        \
      "the same or an older version not confirmed\n"                                              \
      "(answered no, or no terminal and no --yes, --allow-reinstall or --allow-older)")           \
    X(kTextExitNoAccess, "нет доступа к мосту", "no access to the bridge")                        \
    X(kTextExitInUse, "мост занят другой программой", "the bridge is in use by another program")  \
    X(kTextExitNoController,                                                                      \
      "нет контроллера: мост не найден, ни один не подходит под --device или --serial,\n"         \
      "или ни один не появился за время --wait",                                                  \
      "no controller: no bridge found, none matches --device or --serial,\n"                      \
      "or none came within --wait")                                                               \
    X(kTextExitUpdateNotConfirmed,                                                                \
      "обновление не подтверждено: контроллер не запустил новую прошивку",                        \
      "the update is not confirmed: the controller did not start the new firmware")               \
    X(kTextExitSeveralControllers,                                                                \
      "несколько контроллеров: выберите один с --device или --serial",                            \
      "several controllers: choose one with --device or --serial")                                \
    X(kTextExitUnitsFailed,                                                                       \
      "station: хотя бы один контроллер не обновлён (почему - сказано в его строке)",             \
      "station: at least one controller was not updated (its line says why)")                     \
    X(kTextExitIncomplete,                                                                        \
      "записано, но не все блоки подтверждены: образ может быть неполным (обновите ещё раз)",     \
      "written, but not every chunk was acknowledged: the image may be incomplete\n"              \
      "(update again)")                                                                           \
    X(kTextExitHungUp,                                                                            \
      "прервано: терминал закрыт (SIGHUP; обновление останавливается перед следующим блоком)",    \
      "interrupted by a closed terminal (SIGHUP; an update stops before its next chunk)")         \
    X(kTextExitInterrupted,                                                                       \
      "прервано по Ctrl+C (обновление останавливается перед следующим блоком)",                   \
      "interrupted by Ctrl+C (an update stops before its next chunk)")                            \
    X(kTextExitPipeClosed,                                                                        \
      "прервано: канал вывода закрыт (SIGPIPE; обновление останавливается перед следующим блоком)", \
      "interrupted by a closed pipe (SIGPIPE; an update stops before its next chunk)")            \
    X(kTextExitServerUnreachable,                                                                 \
      "сервер линии недоступен или отказал (записи ждут отправки)",                               \
      "the line's server is unreachable or refused (the records stay pending)")                   \
    /* The check of the new firmware after the last chunk */                                      \
    X(kTextCheckingFirmware, "Проверка новой прошивки…", "Checking the new firmware…")            \
    X(kTextFirmwareRunning, "Контроллер запустил прошивку версии %u.%02u",                        \
      "The controller runs firmware version %u.%02u")                                             \
    X(kTextFirmwareLastSeen, "Контроллер сообщил: \"%s\", версия приложения %u.%02u",             \
      "The controller reported \"%s\", application version %u.%02u")                              \
    X(kTextFirmwareLastSeenNoApp, "Контроллер сообщил: \"%s\", приложение не загружено",          \
      "The controller reported \"%s\", application is not loaded")                                \
    X(kTextFirmwareNotSeen, "Контроллер не отвечал после записи прошивки",                        \
      "The controller did not answer after the firmware was written")                             \
    X(kTextForgivenWrite, "Блок по смещению 0x%04X засчитан без ответа контроллера (%s)",         \
      "The chunk at offset 0x%04X counts as written without an answer (%s)")                      \
    /* The update history */                                                                      \
    X(kTextHistoryNotWritten, "Обновление не записано в историю: %s",                             \
      "The update is not recorded in the history: %s")                                            \
    X(kTextHistoryTitle, "История обновлений", "Update history")                                  \
    X(kTextHistoryDate, "Дата", "Date")                                                           \
    X(kTextHistorySerial, "Серийный номер", "Serial number")                                      \
    X(kTextHistoryVersions, "Было → стало", "From → to")                                          \
    X(kTextHistoryFile, "Файл", "File")                                                           \
    X(kTextHistoryOutcome, "Итог", "Outcome")                                                     \
    X(kTextHistoryEmpty, "Обновлений ещё не было", "No updates yet")                              \
    X(kTextHistoryUnreadable, "История обновлений не читается: %s",                               \
      "The update history cannot be read: %s")                                                    \
    X(kTextOutcomeUpdated, "обновлено", "updated")                                                \
    X(kTextOutcomeNotConfirmed, "не подтверждено", "not confirmed")                               \
    X(kTextOutcomeInterrupted, "прервано", "interrupted")                                         \
    X(kTextOutcomeLinkFailed, "ошибка связи", "link failure")                                     \
    X(kTextOutcomeIncomplete, "записано не полностью", "incomplete")                              \
    X(kTextOutcomeSkipped, "пропущено", "skipped")                                                \
    X(kTextOutcomeNotUpdated, "не обновлено", "not updated")                                      \
    X(kTextOutcomeUnfinished, "не завершено", "unfinished")                                       \
    X(kTextCliBadNumber, "Параметру %s нужно число, а не \"%s\"",                                 \
      "The option %s needs a number, not \"%s\"")                                                 \
    X(kTextCliOptionsExclusive, "Параметры %s и %s несовместимы",                                 \
      "The options %s and %s exclude each other")                                                 \
    X(kTextCliBadDate, "Дата должна иметь вид ГГГГ-ММ-ДД или ГГГГ-ММ-ДДTЧЧ:ММ[:СС], а не \"%s\"", \
      "The date must be YYYY-MM-DD or YYYY-MM-DDTHH:MM[:SS], not \"%s\"")                         \
    X(kTextCliHistoryCount, "Записей: %d", "Records: %d")                                         \
    X(kTextCliHistoryMissing, "Истории обновлений нет: %s", "There is no update history at %s")   \
    X(kTextCliHistoryExported, "История скопирована в %s", "The history is copied into %s")       \
    X(kTextCliHistoryNotExported, "История не скопирована: %s", "The history is not copied: %s")  \
    X(kTextCliBadOutcome, "Неизвестный итог %s (один из: %s)", "Unknown outcome %s (one of: %s)") \
    X(kTextCliHistoryBadSha256, "%s - не SHA-256 (64 шестнадцатеричные цифры)",                          \
      "%s is no SHA-256 (64 hexadecimal digits)")                                                 \
    X(kTextCliStatsUnits, "Контроллеров: %d (записей: %d)", "Units: %d (records: %d)")            \
    X(kTextCliStatsYield, "Годных с первого раза: %s; в итоге: %s",                               \
      "First-pass yield: %s; final yield: %s")                                                    \
    X(kTextCliStatsCycle, "Время цикла: медиана %s с, 95-й процентиль %s с",                      \
      "Cycle time: median %s s, 95th percentile %s s")                                            \
    X(kTextCliStatsByReason, "Отказы по причине:", "Failures by reason:")                         \
    X(kTextCliStatsByVersion, "Отказы по версии файла:", "Failures by file version:")             \
    X(kTextCliStatsByHost, "Отказы по компьютеру:", "Failures by host:")                          \
    /* The line's server: records sent from the local history, the line asked */                  \
    X(kTextServerUnsupported,                                                                     \
      "В этой сборке нет поддержки сервера линии (--server)",                                     \
      "This build has no support for the line's server (--server)")                               \
    X(kTextServerUnreachable,                                                                     \
      "Сервер линии %s недоступен или отказал: %s",                                               \
      "The line's server %s is unreachable or refused: %s")                                       \
    X(kTextServerFailed,                                                                          \
      "Сервер линии %s: %s",                                                                      \
      "The line's server %s: %s")                                                                 \
    X(kTextServerNotNamed,                                                                        \
      "Сервер линии не указан (--server, TOUCHFLASH_SERVER или Server= в [line] файла %s)",       \
      "No line's server is named (--server, TOUCHFLASH_SERVER or Server= in [line] of %s)")       \
    X(kTextServerSynced,                                                                          \
      "Отправлено записей: %llu; ждут отправки: %llu",                                            \
      "Sent %llu records; %llu pending")                                                          \
    X(kTextServerRecordPending,                                                                   \
      "Запись не отправлена на сервер линии, она ждёт отправки: %s",                              \
      "The record is not sent to the line's server; it stays pending: %s")                        \
    X(kTextServerPendingLeft,                                                                     \
      "Ждут отправки на сервер линии записей: %llu",                                              \
      "Records pending for the line's server: %llu")                                              \
    X(kTextServerAllSent,                                                                         \
      "Все записи отправлены на сервер линии",                                                    \
      "Every record is sent to the line's server")                                                \
    X(kTextServerSyncExclusive,                                                                   \
      "--sync и --pending не сочетаются с другими параметрами выбора записей",                    \
      "--sync and --pending take no other option that chooses records")                           \
    /* The station: every controller plugged in, updated as it comes */                           \
    X(kTextCliStationNeedsFile, "Команде station нужен файл прошивки",                            \
      "The station command needs a firmware file")                                                \
    X(kTextCliVerifyNeedsFile, "Команде verify нужен файл прошивки",                              \
      "The verify command needs a firmware file")                                                 \
    X(kTextCliBadSha256, "Параметру %s нужны 64 шестнадцатеричные цифры, а не \"%s\"",            \
      "The option %s needs 64 hexadecimal digits, not \"%s\"")                                    \
    /* The command line: verify */                                                                \
    X(kTextCliVerifyFile, "Файл              %s  версия %s  продукт %u  тип %u",                  \
      "File                %s  version %s  product %u  type %u")                                  \
    X(kTextCliVerifyChecks, "Заголовок, размер (%u байт) и CRC-16 в порядке",                     \
      "Header, size (%u bytes) and CRC-16 are good")                                              \
    X(kTextCliVerifySha256, "SHA-256           %s", "SHA-256             %s")                     \
    X(kTextCliVerifyUnsigned, "Подпись           нет", "Signature           none")                \
    X(kTextCliVerifyGood, "Файл \"%s%s\" годен для записи", "File \"%s%s\" is good to write")     \
    X(kTextStationFile, "Файл %s  версия %s  продукт %u  тип %u  SHA-256 %s",                     \
      "File %s  version %s  product %u  type %u  SHA-256 %s")                                     \
    X(kTextStationCannotHold, "Не удалось сохранить копию файла прошивки для станции",            \
      "The station cannot keep its copy of the firmware file")                                    \
    X(kTextStationLine,                                                                           \
      "%s  место %s  порт %s  %s  USB \"%s\"  контроллер %s  %s → %s  SHA-256 %s  %s  %s с",      \
      "%s  bay %s  port %s  %s  USB \"%s\"  controller %s  %s → %s  SHA-256 %s  %s  %s s")        \
    X(kTextStationRetry, "%s  место %s  порт %s  попытка %u из %u",                               \
      "%s  bay %s  port %s  attempt %u of %u")                                                    \
    X(kTextStationBadBay, "Место \"%s\" не в виде ПОРТ=ИМЯ", "The bay \"%s\" is not PORT=LABEL")  \
    X(kTextStationBadBaysLine, "%s: строка мест не в виде \"ПОРТ ИМЯ\"",                          \
      "%s: a line of bays is not \"PORT LABEL\"")                                                 \
    X(kTextStationBaysUnreadable, "Файл мест %s не читается: %s",                                 \
      "The file of bays %s cannot be read: %s")                                                   \
    X(kTextStationPortTwice, "%s: порт %s уже назван иначе",                                      \
      "%s: the port %s is already named otherwise")                                               \
    X(kTextStationLabelTwice, "%s: имя \"%s\" уже дано другому порту",                            \
      "%s: the label \"%s\" is already another port's")                                           \
    X(kTextStationOnlyBaysNone, "Параметру --only-bays нужны места (--bay или --bays)",           \
      "The option --only-bays needs bays (--bay or --bays)")                                      \
    X(kTextStationOtherSha256, "обновление записало файл с другим SHA-256 (%s)",                  \
      "the update wrote a file with another SHA-256 (%s)")                                        \
    X(kTextStationHistoryUnwritable,                                                              \
      "Станция не начинает: её история обновлений не записывается (%s)",                          \
      "The station does not start: its update history cannot be written (%s)")                    \
    X(kTextStationNotRecorded, "запись в историю не удалась (%s)",                                \
      "its record could not be written (%s)")                                                     \
    X(kTextStationHistoryLost,                                                                    \
      "Запись в историю не удалась: новые контроллеры не берутся",                                \
      "A record could not be written: no new controller is taken")                                \
    X(kTextStationLogUnwritable,                                                                  \
      "Станция не начинает: журналы обмена не записываются в %s (%s)",                            \
      "The station does not start: its communication logs cannot be written into %s (%s)")        \
    X(kTextStationPassed, "обновлён", "updated")                                                  \
    X(kTextStationSkippedAs, "пропущен: %s", "skipped: %s")                                       \
    X(kTextStationFailedAs, "не обновлён: %s", "failed: %s")                                      \
    X(kTextStationAlreadyRuns, "контроллер уже работает на этой версии",                          \
      "the controller already runs this version")                                                 \
    X(kTextStationOlderFile,                                                                      \
      "версия файла %s старше версии контроллера %s (--allow-older записывает её)",               \
      "the file's version %s is older than the controller's %s (--allow-older writes it)")        \
    X(kTextStationStoppedBefore, "остановлено до записи", "stopped before anything was written")  \
    X(kTextStationNoResult, "процесс обновления завершился без итога (%s)",                       \
      "the update's process ended without a result (%s)")                                         \
    X(kTextStationExitCode, "код %d", "exit code %d")                                             \
    X(kTextStationSignal, "сигнал %d", "signal %d")                                               \
    X(kTextStationCannotStart, "Не удалось запустить процесс обновления",                         \
      "The update's process cannot be started")                                                   \
    X(kTextStationSummary, "Обновлено: %d, не обновлено: %d, пропущено: %d",                      \
      "Passed: %d, failed: %d, skipped: %d")                                                      \
    X(kTextStationInterrupted, "Прервано. %s", "Interrupted. %s")                                 \
    X(kTextStationStopping,                                                                       \
      "Остановка: новые контроллеры не берутся, идущие обновления остановятся перед следующим "   \
      "блоком... (повторное Ctrl+C - выход сразу)",                                               \
      "Stopping: no new controller is taken, running updates stop before their next chunk... "    \
      "(Ctrl+C again quits at once)")                                                             \
    X(kTextStationStopNotPassed,                                                                  \
      "Идущее обновление нельзя попросить остановиться (нет консоли): оно дойдёт до конца",       \
      "A running update cannot be asked to stop (no console): it runs to its end")                \
    X(kTextStationWaiting, "Ожидание контроллеров для %s (версия %s); Ctrl+C - конец",            \
      "Waiting for controllers to update with %s (version %s); Ctrl+C ends")                      \
    /* The operator's board */                                                                    \
    X(kTextBoardWaiting, "ожидание", "waiting")                                                   \
    X(kTextBoardReading, "чтение", "reading")                                                     \
    X(kTextBoardWriting, "запись %d %%", "writing %d %%")                                         \
    X(kTextBoardChecking, "проверка", "checking")                                                 \
    X(kTextBoardAttempt, "  (попытка %d)", "  (attempt %d)")                                      \
    X(kTextBoardPassed, "ГОДЕН", "PASS")                                                          \
    X(kTextBoardFailed, "БРАК: %s", "FAIL: %s")                                                   \
    X(kTextBoardNotRecorded, "не записан в историю", "not recorded in the history")               \
    X(kTextBoardTally,                                                                            \
      "Обновлено %d  не обновлено %d  пропущено %d  с первой попытки %s  %lld шт./ч",             \
      "Passed %d  failed %d  skipped %d  first pass %s  %lld units/h")                            \
    X(kTextBoardServer, "  сервер: отправлено %llu / в очереди %llu",                             \
      "  server: sent %llu / pending %llu")                                                       \
    X(kTextBoardServerAway, " (не отвечает)", " (not reached)")                                   \
    /* Settings file */                                                                           \
    X(kTextSettingsReadError, "Ошибка чтения файла конфигурации программы",                       \
      "Error reading the configuration file of the program")                                      \
    X(kTextSettingsWriteError, "Невозможно записать в %s", "Unable to write to %s")               \
    /* Firmware file chooser */                                                                   \
    X(kTextDialogTitle, "Выбор файла обновления прошивки устройства",                             \
      "The choice of device firmware update file")                                                \
    X(kTextDialogError, "Ошибка создания формы диалога", "Failed to create the dialog")           \
    /* What screen readers say of the window's parts */                                           \
    X(kTextAccessUpdateName, "Обновление ПО устройства", "Firmware update")                       \
    X(kTextAccessUpdateDescription, "Выбрать файл прошивки .LDR и записать его в контроллер",     \
      "Choose a firmware file (.LDR) and write it into the controller")                           \
    X(kTextAccessResetName, "Сброс устройства", "Reset device")                                   \
    X(kTextAccessResetDescription, "Перезапустить подключённый контроллер",                       \
      "Restart the connected controller")                                                         \
    X(kTextAccessNoticesName, "Сообщения", "Notices")                                             \
    X(kTextAccessNoticesDescription,                                                              \
      "Сообщения программы. Меню параметров открывается клавишей меню или Shift+F10",             \
      "The program's notices. The options menu opens with the menu key or Shift+F10")             \
    X(kTextAccessProgressName, "Ход обновления", "Update progress")                               \
    X(kTextAccessStatusName, "Состояние", "Status")                                               \
    X(kTextAccessStatusDescription, "Подключён ли контроллер и что с ним происходит",             \
      "Whether the controller is connected, and what is being done with it")                      \
    X(kTextAccessLogName, "Журнал", "Activity log")                                               \
    X(kTextAccessLogDescription,                                                                  \
      "Сведения о контроллере и ход операций; двойной щелчок очищает журнал",                     \
      "The controller's details and the course of each operation; a double click clears it")      \
    X(kTextAccessMenuName, "Меню параметров", "Options menu")                                     \
    X(kTextMenuButtonHint, "Меню параметров (Shift+F10)", "Options menu (Shift+F10)")             \
    X(kTextGuideNotOpened, "Не удалось открыть руководство: %s", "Could not open the guide: %s")  \
    X(kTextMenuSaveLog, "Сохранить журнал…", "Save log…")                                         \
    X(kTextSaveLogTitle, "Сохранить журнал", "Save log")                                          \
    X(kTextLogNotSaved, "Не удалось сохранить журнал в %s", "Could not save the log to %s")       \
    /* The window's ways in, its guidance and its About box */                                    \
    X(kTextStopUpdateQuestion,                                                                    \
      "Идёт обновление прошивки. Остановить его и "           \
      "закрыть программу? Контроллер останется без "        \
      "рабочей прошивки до следующего обновления.",                                               \
      "A firmware update is running. Stop it and close the program? The controller will have "    \
      "no working firmware until it is updated again.")                                           \
    X(kTextResetRestarting, "Контроллер перезапускается…", "The controller is restarting…")       \
    X(kTextHintNoController,                                                                      \
      "Контроллер не найден. Подключите его к USB. Если "     \
      "он подключён, проверьте правило udev %s (при "               \
      "сборке из исходников установите его, как "               \
      "описано в README) и подключите контроллер заново.",                                        \
      "No controller found. Plug it in to USB. If it is plugged in, check the udev rule %s "      \
      "(built from source: install it as the README describes) and plug the controller in "       \
      "again.")                                                                                   \
    X(kTextHintAccessDenied,                                                                      \
      "Нет доступа к контроллеру. Правило udev: %s (при "         \
      "сборке из исходников установите его, как "               \
      "описано в README); затем подключите контроллер "          \
      "заново.",                                                                                  \
      "Access to the controller was denied. The udev rule: %s (built from source: install it "    \
      "as the README describes); then plug the controller in again.")                             \
    X(kTextHintNoControllerWindows,                                                               \
      "Контроллер не найден. Подключите его к USB: драйвер не нужен. "                            \
      "Если он подключён, подключите его заново.",                                                \
      "No controller found. Plug it in to USB: no driver is needed. If it is plugged in, plug it "\
      "in again.")                                                                                \
    X(kTextHintAccessDeniedWindows,                                                               \
      "Система запретила доступ к контроллеру. Закройте программы, "                              \
      "которые могут им пользоваться, и подключите его заново.",                                  \
      "Access to the controller was denied by the system. Close the programs that may use it, "   \
      "then plug it in again.")                                                                   \
    X(kTextMenuAbout, "О программе", "About")                                                     \
    X(kTextMenuController, "Контроллер", "Controller")                                            \
    X(kTextBridgeItem, "%s — %s", "%s — %s")                                                      \
    X(kTextBridgeItemInUse, "%s — %s (занят другой программой)",                                  \
      "%s — %s (in use by another program)")                                                      \
    X(kTextBridgeNoSerial, "без серийного номера", "no serial number")                            \
    X(kTextBridgeItemController, "%s: контроллер %lu, версия %s",                                 \
      "%s: controller %lu, version %s")                                                           \
    X(kTextBridgeInUse, "Мост: %s — %s", "Bridge: %s — %s")                                       \
    X(kTextAboutBody,                                                                             \
      "touchflash %s\nQt %s\nБиблиотека HID: %s\n"                                      \
      "Лицензия: MIT\nФайл настроек: %s",                                                         \
      "touchflash %s\nQt %s\nHID library: %s\nLicence: MIT\nSettings file: %s")                   \
    X(kTextHidLibraryMissing, "не найдена", "not found")                                          \
    X(kTextWindowUsage,                                                                           \
      "Вызов: touchflash [ФАЙЛ.LDR]\n"                                                   \
      "Окно обновления прошивки сенсорного\n"                     \
      "контроллера; с файлом он будет записан\n"                  \
      "в контроллер, как только тот найден\n"                        \
      "(с теми же проверками и вопросами).\n"                          \
      "  --help     этот текст\n"                                                        \
      "  --version  версия программы\n"                                             \
      "  --expect-sha256 HEX  записать ФАЙЛ, только если его SHA-256 — HEX\n",              \
      "Usage: touchflash [FILE.LDR]\n"                                                            \
      "The touch controller's firmware update window; given a file,\n"                            \
      "it writes it into the controller once the controller is found\n"                           \
      "(with the same checks and questions).\n"                                                   \
      "  --help     this text\n"                                                                  \
      "  --version  the program's version\n"                                                      \
      "  --expect-sha256 HEX  write FILE only if its SHA-256 is HEX\n")                           \
    /* The command line's help: the text of each option in the table of cli/arguments.cpp,        \
       after kTextCliHelpUsage, and the heading of the exit codes that ends it */                 \
    X(kTextCliHelpDevice,                                                                         \
      "  --device D    мост с этим путём или серийным номером USB\n",                             \
      "  --device D    the bridge with this path or USB serial number\n")                         \
    X(kTextCliHelpSerial,                                                                         \
      "  --serial N    мост, чей контроллер сообщает серийный номер N;\n"                         \
      "                history: только обновления этого контроллера\n",                           \
      "  --serial N    the bridge whose controller reports serial number N;\n"                    \
      "                history: only the updates of that controller\n")                           \
    X(kTextCliHelpWait,                                                                           \
      "  --wait[=С]    ждать до С секунд (без С - до Ctrl+C), пока контроллер\n"                  \
      "                не подключат и он не ответит\n",                                           \
      "  --wait[=S]    wait up to S seconds (without S: until Ctrl+C) for the\n"                  \
      "                controller to be plugged in and to answer\n")                              \
    X(kTextCliHelpCheck,                                                                          \
      "  --check       update: все проверки файла на контроллере, без записи\n",                  \
      "  --check       update: every check against the controller, nothing written\n")            \
    X(kTextCliHelpUpdateReinstall,                                                                \
      "  --allow-reinstall\n"                                                                     \
      "                update: та же версия без вопроса\n",                                       \
      "  --allow-reinstall\n"                                                                     \
      "                update: the same version without a question\n")                            \
    X(kTextCliHelpUpdateOlder,                                                                    \
      "  --allow-older update: более старая версия без вопроса\n",                                \
      "  --allow-older update: an older version without a question\n")                            \
    X(kTextCliHelpYes, "  --yes         и то и другое\n", "  --yes         both of the above\n")  \
    X(kTextCliHelpJson,                                                                           \
      "  --json        по объекту JSON в строке на стандартный вывод; последний - итог\n",        \
      "  --json        one JSON object a line on standard output; the last one is the result\n")  \
    X(kTextCliHelpLang,                                                                           \
      "  --lang ru|en  язык сообщений (по умолчанию русский в русской локали)\n",                 \
      "  --lang ru|en  language of the messages (default: Russian in a Russian locale)\n")        \
    X(kTextCliHelpLog,                                                                            \
      "  --log         журнал обмена на стандартный поток ошибок; station --log [П]:\n"           \
      "                файл журнала на каждый контроллер в папке П (иначе в текущей)\n",          \
      "  --log         the communication log on standard error; station --log [D]:\n"             \
      "                a log file for each controller in folder D (else the current one)\n")      \
    X(kTextCliHelpHeldFile,                                                                       \
      "  --held-file N:SHA256  update от станции: файл на дескрипторе N с этим SHA-256\n",        \
      "  --held-file N:SHA256  update started by a station: the file on descriptor N\n")          \
    X(kTextCliHelpBayLabel, "  --bay-label И update от станции: имя места в записи\n",            \
      "  --bay-label L update started by a station: the bay's label in the record\n")             \
    X(kTextCliHelpBayPort, "  --bay-port П  update от станции: порт места в записи\n",            \
      "  --bay-port P  update started by a station: the bay's port in the record\n")              \
    X(kTextCliHelpAttempt, "  --attempt N   update от станции: номер попытки в записи\n",         \
      "  --attempt N   update started by a station: the attempt in the record\n")                 \
    X(kTextCliHelpHistory,                                                                        \
      "  --history Ф   файл истории обновлений (иначе TOUCHFLASH_HISTORY или\n"                   \
      "                $XDG_STATE_HOME/touchflash/history.sqlite)\n",                             \
      "  --history F   the update history's file (else TOUCHFLASH_HISTORY or\n"                   \
      "                $XDG_STATE_HOME/touchflash/history.sqlite)\n")                             \
    X(kTextCliHelpServer,                                                                         \
      "  --server АДРЕС\n"                                                                        \
      "                update, station, history: сервер линии (URI или ключи libpq;\n"            \
      "                иначе TOUCHFLASH_SERVER или Server= в [line] файла\n"                      \
      "                /etc/touchflash/touchflash.conf)\n",                                       \
      "  --server ADDR update, station, history: the line's server (a libpq URI or\n"             \
      "                keywords; else TOUCHFLASH_SERVER or Server= in [line] of\n"                \
      "                /etc/touchflash/touchflash.conf)\n")                                       \
    X(kTextCliHelpSync,                                                                           \
      "  --sync        history: отправить на сервер линии записи, ждущие отправки\n",             \
      "  --sync        history: sends the records pending for the line's server\n")               \
    X(kTextCliHelpPending,                                                                        \
      "  --pending     history: только записи, ждущие отправки на сервер линии\n",                \
      "  --pending     history: only the records pending for the line's server\n")                \
    X(kTextCliHelpStationFilter,                                                                  \
      "  --station ИМЯ history: только записи этой станции\n",                                    \
      "  --station NAME\n"                                                                        \
      "                history: only the records of this station\n")                              \
    X(kTextCliHelpCsv,                                                                            \
      "  --csv         history: значения через запятую\n",                                        \
      "  --csv         history: comma-separated values\n")                                        \
    X(kTextCliHelpSince,                                                                          \
      "  --since ДАТА  history: начатые с ГГГГ-ММ-ДД[TЧЧ:ММ[:СС]] (UTC)\n",                       \
      "  --since DATE  history: begun at or after YYYY-MM-DD[THH:MM[:SS]] (UTC)\n")               \
    X(kTextCliHelpLimit,                                                                          \
      "  --limit N     history: только N последних\n",                                            \
      "  --limit N     history: only the newest N\n")                                             \
    X(kTextCliHelpOutcome,                                                                        \
      "  --outcome СЛОВО\n"                                                                       \
      "                history: только записи с этим итогом (updated, unfinished...)\n",          \
      "  --outcome WORD\n"                                                                        \
      "                history: only the records of this outcome (updated, unfinished...)\n")     \
    X(kTextCliHelpHost,                                                                           \
      "  --host ИМЯ    history: только сделанные на этом компьютере\n",                           \
      "  --host NAME   history: only those made on this computer\n")                              \
    X(kTextCliHelpSha256,                                                                         \
      "  --sha256 HEX  history: только файла с этим SHA-256\n",                                   \
      "  --sha256 HEX  history: only those of the file with this SHA-256\n")                      \
    X(kTextCliHelpStats,                                                                          \
      "  --stats       history: сводка (контроллеры, выход годных, время цикла, отказы)\n",       \
      "  --stats       history: a summary (units, yield, cycle time, failures)\n")                \
    X(kTextCliHelpExport,                                                                         \
      "  --export Ф    history: целостная копия истории в новый файл Ф\n",                        \
      "  --export F    history: a consistent copy of the history into the new file F\n")          \
    X(kTextCliHelpRequireRecord,                                                                  \
      "  --require-record\n"                                                                      \
      "                update: отказ, если запись в историю невозможна\n",                        \
      "  --require-record\n"                                                                      \
      "                update: refuses when the history cannot be written\n")                     \
    X(kTextCliHelpCount,                                                                          \
      "  --count N     station: конец после N контроллеров (иначе до Ctrl+C)\n",                  \
      "  --count N     station: ends after N controllers (else at Ctrl+C)\n")                     \
    X(kTextCliHelpStation,                                                                        \
      "  --station ИМЯ update, station: имя станции в записях (иначе имя компьютера)\n",          \
      "  --station NAME\n"                                                                        \
      "                update, station: the station's name in the records (else the\n"            \
      "                host's name)\n")                                                           \
    X(kTextCliHelpBay,                                                                            \
      "  --bay ПОРТ=ИМЯ station: имя места на порту USB ПОРТ (например 1-2.3=3;\n"                \
      "                можно несколько); порт без имени зовётся по порту\n",                      \
      "  --bay PORT=LABEL\n"                                                                      \
      "                station: the label of the bay on USB port PORT (say 1-2.3=3;\n"            \
      "                may be repeated); a port without one is labelled by itself\n")             \
    X(kTextCliHelpBays,                                                                           \
      "  --bays Ф      station: места из файла Ф, строки \"ПОРТ ИМЯ\" (# - комментарий)\n",       \
      "  --bays F      station: the bays of file F, lines \"PORT LABEL\" (# comments)\n")         \
    X(kTextCliHelpOnlyBays,                                                                       \
      "  --only-bays   station: только названные места; мост на другом порту\n"                   \
      "                не читается и не записывается\n",                                          \
      "  --only-bays   station: the named bays alone; a bridge on another port is\n"              \
      "                never read nor recorded\n")                                                \
    X(kTextCliHelpRetries,                                                                        \
      "  --retries K   station: до K новых попыток после сбоя связи (код 1), на том\n"            \
      "                же месте, без переподключения; каждая попытка - своя запись\n",            \
      "  --retries K   station: up to K more attempts after a link failure (code 1),\n"           \
      "                on the same bay, not unplugged; each attempt is its own record\n")         \
    X(kTextCliHelpStationReinstall,                                                               \
      "  --allow-reinstall\n"                                                                     \
      "                station: записывать и ту версию, на которой контроллер работает\n",        \
      "  --allow-reinstall\n"                                                                     \
      "                station: also writes the version the controller runs\n")                   \
    X(kTextCliHelpStationOlder,                                                                   \
      "  --allow-older station: записывать и более старую версию\n",                              \
      "  --allow-older station: also writes an older version\n")                                  \
    X(kTextCliHelpExpectSha256,                                                                   \
      "  --expect-sha256 H\n"                                                                     \
      "                update, station, verify: только файл с этой SHA-256\n",                    \
      "  --expect-sha256 H\n"                                                                     \
      "                update, station, verify: only the file of this SHA-256\n")                 \
    X(kTextCliHelpKey,                                                                            \
      "  --key Ф       доверенный открытый ключ minisign (можно несколько) сверх\n"               \
      "                /etc/touchflash/keys/*.pub и ~/.config/touchflash/keys/*.pub\n",           \
      "  --key F       a trusted minisign public key (may be repeated) besides\n"                 \
      "                /etc/touchflash/keys/*.pub and ~/.config/touchflash/keys/*.pub\n")         \
    X(kTextCliHelpRequireSignature,                                                               \
      "  --require-signature\n"                                                                   \
      "                отказ от файла без подписи ФАЙЛ.minisig\n",                                \
      "  --require-signature\n"                                                                   \
      "                refuses a file without its signature FILE.minisig\n")                      \
    X(kTextCliHelpHelp, "  --help        этот текст\n", "  --help        this text\n")            \
    X(kTextCliHelpVersion,                                                                        \
      "  --version     версия программы\n",                                                       \
      "  --version     the program's version\n")                                                  \
    X(kTextCliHelpExitCodes, "\nКоды завершения:\n", "\nExit codes:\n")

#define TOUCHFLASH_DECLARE_TEXT(name, russian, english) \
    inline constexpr LocalizedText name{russian "\0" english "\0"};
// Turns each row into a constant: kTextCaptionError becomes {"Ошибка" "\0" "Error" "\0"}, joined
// by the compiler into one literal that adds the closing NUL. Both pieces must be literals for
// that. Escapes are read before the joining, so an English piece may start with a digit without
// being taken into the "\0". `inline` lets every source file that includes this header share one
// definition. TOUCHFLASH_TEXTS stays defined because texts/texts.cpp expands it again for the
// names. A constant declared outside the list, as kTextCliHelpUsage is, has to be added to the
// array there by hand.
TOUCHFLASH_TEXTS(TOUCHFLASH_DECLARE_TEXT)
#undef TOUCHFLASH_DECLARE_TEXT

// The command line's help: the usage, then the text of each option of the table
// (cli/arguments.cpp, HelpText), then the table of exit codes, made from
// cli/exit_code.h's list (ExitCodeTable).
// clang-format off
inline constexpr LocalizedText kTextCliHelpUsage{
    "touchflash-cli: обновление прошивки, наблюдение и сброс сенсорного контроллера\n"
    "за его мостом USB.\n"
    "\n"
    "Вызов:\n"
    "  touchflash-cli list                    все мосты и контроллер за каждым\n"
    "  touchflash-cli info [ВЫБОР] [--wait[=С]]\n"
    "                                         сведения об устройстве\n"
    "  touchflash-cli update ФАЙЛ.LDR [ВЫБОР] [--wait[=С]] [--check]\n"
    "                 [--allow-reinstall] [--allow-older] [--yes] [--require-record]\n"
    "                 [--station ИМЯ] [--server АДРЕС] [ДОВЕРИЕ]\n"
    "                                         запись файла прошивки в контроллер\n"
    "  touchflash-cli reset [ВЫБОР] [--wait[=С]]\n"
    "                                         перезапуск контроллера\n"
    "  touchflash-cli watch [ВЫБОР]           наблюдение за контроллером до Ctrl+C\n"
    "  touchflash-cli history [--json|--csv] [--serial N] [--since ДАТА] [--limit N]\n"
    "                 [--outcome СЛОВО] [--host ИМЯ] [--sha256 HEX] [--stats] [--export Ф]\n"
    "                 [--station ИМЯ] [--server АДРЕС] [--pending] [--sync]\n"
    "                                         история обновлений, новые первыми\n"
    "  touchflash-cli station ФАЙЛ.LDR [--count N] [--allow-reinstall] [--allow-older]\n"
    "                 [--station ИМЯ] [МЕСТА] [--retries K] [--server АДРЕС]\n"
    "                 [ДОВЕРИЕ]               обновление каждого подключаемого контроллера\n"
    "  touchflash-cli verify ФАЙЛ.LDR [ДОВЕРИЕ]\n"
    "                                         проверка файла без контроллера\n"
    "\n"
    "ВЫБОР: --device D или --serial N. Без него - единственный подключённый мост;\n"
    "при нескольких команда ничего не делает и завершается с кодом 10.\n"
    "ДОВЕРИЕ: --expect-sha256 H, --key Ф (можно несколько), --require-signature.\n"
    "МЕСТА: --bay ПОРТ=ИМЯ (можно несколько), --bays Ф, --only-bays.\n"
    "\n"
    "Параметры:\n"
    "\0"
    "touchflash-cli: updates, watches and resets the touch controller behind its\n"
    "USB bridge.\n"
    "\n"
    "Usage:\n"
    "  touchflash-cli list                    every bridge and the controller behind it\n"
    "  touchflash-cli info [CHOICE] [--wait[=S]]\n"
    "                                         the controller's device information\n"
    "  touchflash-cli update FILE.LDR [CHOICE] [--wait[=S]] [--check]\n"
    "                 [--allow-reinstall] [--allow-older] [--yes] [--require-record]\n"
    "                 [--station NAME] [--server ADDR] [TRUST]\n"
    "                                         writes the firmware file into the controller\n"
    "  touchflash-cli reset [CHOICE] [--wait[=S]]\n"
    "                                         restarts the controller\n"
    "  touchflash-cli watch [CHOICE]          follows the controller until Ctrl+C\n"
    "  touchflash-cli history [--json|--csv] [--serial N] [--since DATE] [--limit N]\n"
    "                 [--outcome WORD] [--host NAME] [--sha256 HEX] [--stats] [--export F]\n"
    "                 [--station NAME] [--server ADDR] [--pending] [--sync]\n"
    "                                         the update history, newest first\n"
    "  touchflash-cli station FILE.LDR [--count N] [--allow-reinstall] [--allow-older]\n"
    "                 [--station NAME] [BAYS] [--retries K] [--server ADDR]\n"
    "                 [TRUST]                 updates every controller as it is plugged in\n"
    "  touchflash-cli verify FILE.LDR [TRUST]\n"
    "                                         checks the file, with no controller\n"
    "\n"
    "CHOICE: --device D or --serial N. Without it, the one bridge plugged in; with\n"
    "several, the command does nothing and ends with code 10.\n"
    "TRUST: --expect-sha256 H, --key F (may be repeated), --require-signature.\n"
    "BAYS: --bay PORT=LABEL (may be repeated), --bays F, --only-bays.\n"
    "\n"
    "Options:\n"
    "\0"};
// clang-format on

// Every text above: the list, then the help's usage.
std::span<const LocalizedText> AllLocalizedTexts();
