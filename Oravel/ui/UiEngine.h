#pragma once

class QQmlEngine;

namespace oravel {

class Theme;

// Makes the views' C++ side known to a QML engine: the Oravel.Ui module's
// import path, the Theme singleton, the symbol images and the view types.
void installUi(QQmlEngine &engine, Theme &theme);

} // namespace oravel
