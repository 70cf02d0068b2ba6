#pragma once

#include <QString>

#include <vector>

namespace velmora {

struct NamedLabel
{
    QString name;
    QString label; // shown in the editor; Chinese only
};

// The twelve easing curves of enter animations, t and the answer in [0, 1]
// (elastic and back curves overshoot). An unknown name leaves t unchanged.
double applyEasing(const QString &name, double t);
double bounceEasing(double t);

// "linear", "ease", ... in the editor's order.
const std::vector<NamedLabel> &easingLabels();

} // namespace velmora
