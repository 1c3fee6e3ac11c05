// A drop-down list of colour swatches without text.
#pragma once

#include <cstdint>
#include <span>

#include <QComboBox>

namespace tarvelon::uikit {

class CColorComboBox : public QComboBox
{
    Q_OBJECT
public:
    explicit CColorComboBox(QWidget* parent = nullptr);

    // Appends one swatch; returns its index.
    int AddColor(uint32_t colourRef);
    // Replaces the entries, keeping no selection when the list is empty.
    void SetColors(std::span<const uint32_t> colours);
    // The colour of entry `index`; -1 when there is no such entry.
    int64_t ColorAt(int index) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QIcon Swatch(uint32_t colourRef) const;
};

} // namespace tarvelon::uikit
