// Where the Linux package puts the user guide: under share/doc beside bin.
#include <QDir>

#include "app/user_guide.h"

QString UserGuidePath(const QString& programFolder) {
    return QDir::cleanPath(programFolder + "/../share/doc/touchflash/docs/user-guide.md");
}
