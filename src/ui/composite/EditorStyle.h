// The key editor's own widgets on the skin's dark panel.
#pragma once

namespace tarvelon::ui {

// Check boxes without a caption of their own: a box that shows the accent when ticked.
inline constexpr const char* kEditorCheckStyle =
    "QCheckBox { background: transparent; }"
    "QCheckBox::indicator { width: 14px; height: 14px; border: 1px solid #6b7686; border-radius: 3px;"
    " background: #0d1014; }"
    "QCheckBox::indicator:checked { background: #23a6d5; border-color: #39b9e6; }"
    "QCheckBox::indicator:disabled { border-color: #3a414c; }";

// Labels in 0xE4E4E4 over the dialog's background.
inline constexpr const char* kEditorLabelStyle = "QLabel { color: #e4e4e4; background: transparent; }";

// Fields, lists and the action list, as wells in the panel.
inline constexpr const char* kEditorWellStyle =
    "QLineEdit { background: #0d1014; color: #f2f2f2; border: 1px solid #232830; border-radius: 4px;"
    " padding: 0 8px; selection-background-color: #15445a; }"
    "QLineEdit:disabled { color: #6b7686; }"
    // The key field takes focus by Tab only: the mark never shows to the pointer.
    "QLineEdit#key_field:focus { border: 2px solid #3dd6f5; }"
    "QLineEdit#key_field[capturing=\"true\"] { border: 2px solid #f5a623; }"
    "QComboBox { background: #0d1014; color: #f2f2f2; border: 1px solid #232830; border-radius: 4px;"
    " padding: 0 8px; }"
    "QComboBox:disabled { color: #6b7686; border-color: #1b1f25; }"
    "QComboBox QAbstractItemView { background: #14171c; color: #e4e4e4; selection-background-color: #15445a;"
    " border: 1px solid #232830; }"
    "QTableWidget { background: #0d1014; color: #d8dde6; gridline-color: #232830; border: 1px solid #232830;"
    " selection-background-color: #15445a; selection-color: #ffffff; }"
    "QHeaderView::section { background: #14171c; color: #8f99a8; border: none;"
    " border-bottom: 1px solid #232830; border-right: 1px solid #232830; padding: 3px 6px; }"
    "QTableCornerButton::section { background: #14171c; border: none; }";

} // namespace tarvelon::ui
