#pragma once

// Key names of the process-wide local store. Other areas use these constants
// instead of spelling the texts again.
namespace velmora::storage_keys {

inline constexpr char EDITOR_CONFIG[] = "scada-editor-config";
inline constexpr char LAST_PAGE_ID[] = "scada-last-page-id";
inline constexpr char EDITOR_PROJECT[] = "scada-editor-project";
inline constexpr char EDITOR_PROJECT_DIR[] = "scada-editor-project-dir";
inline constexpr char EDITOR_AUTO_SAVE[] = "scada-editor-auto-save";
inline constexpr char EDITOR_SETTINGS[] = "scada-editor-settings";
inline constexpr char EDITOR_PROJECTS[] = "scada-editor-projects";
inline constexpr char EDITOR_TEMPLATES[] = "scada-editor-templates";
inline constexpr char EDITOR_THEME[] = "scada-editor-theme";
inline constexpr char RUNTIME_THEME[] = "runtime-theme";
inline constexpr char REFRESH_TOKEN[] = "xq_auth_refresh_token";
inline constexpr char I18N[] = "i18n";
inline constexpr char THEME[] = "theme";

// Per-window session storage: the older preview hand-off.
inline constexpr char PREVIEW_PAGE_DATA[] = "previewPageData";
inline constexpr char PREVIEW_PAGE_NAME[] = "previewPageName";
inline constexpr char PREVIEW_TIMESTAMP[] = "previewTimestamp";
inline constexpr char PREVIEW_ALL_PAGES[] = "previewAllPages";

} // namespace velmora::storage_keys
