#pragma once

#include <QTreeWidget>

namespace velmora {

class GraphicFactory;

// The component library: registered graphic types under their primary and
// secondary categories; items drag out onto the canvas.
class ComponentLibrary : public QTreeWidget
{
    Q_OBJECT
public:
    explicit ComponentLibrary(const GraphicFactory &factory, QWidget *parent = nullptr);
    void rebuild();

protected:
    QMimeData *mimeData(const QList<QTreeWidgetItem *> &items) const override;
    QStringList mimeTypes() const override;

private:
    const GraphicFactory &m_factory;
};

} // namespace velmora
