// Colour names of the layout data: "clXxx" (system colours from the
// application's palette, fixed colours) or "#rrggbb".
#pragma once

#include <QColor>
#include <QString>

QColor ColorFromName(const QString& name);  // throws std::runtime_error
