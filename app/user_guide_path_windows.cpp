// Where the Windows installer and zip put the user guide: in docs\ beside
// the program, as in the source tree, so that its links to the screenshots
// hold.
#include <QDir>

#include "app/user_guide.h"

QString UserGuidePath(const QString& programFolder) {
    return QDir::cleanPath(programFolder + "/docs/user-guide.md");
}
