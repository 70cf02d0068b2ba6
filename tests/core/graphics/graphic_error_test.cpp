/*
 * Covers the text form of errors and the service that records them, notifies listeners and picks a
 * message for the user. Errors carry a code, a message and optional details, and handleError()
 * stores each one with its context, discarding the oldest beyond a fixed limit. A plain string is
 * wrapped as an error first, so later readers meet one kind of record. Friendly messages go from
 * code to key to translator, with built-in text behind them.
 */
#include "core/graphics/error_service.h"
#include "core/graphics/graphic_error.h"

#include <gtest/gtest.h>

#include <QJsonObject>

#include <stdexcept>

using namespace velmora;

namespace {

TEST(GraphicErrorText, CodesAndForms)
{
    // The details part appears only when there are details, written as compact JSON. Object keys
    // come out sorted, hence column, line, scriptId, and a plain string keeps its quotes.
    const struct
    {
        GraphicError error;
        const char *text;
    } cases[] = {
        {InvalidTypeError(QStringLiteral("gauge")), "[INVALID_TYPE] Invalid type: gauge"},
        {NotFoundError(QStringLiteral("Graphic"), QStringLiteral("g7")), "[NOT_FOUND] Graphic not found with id: g7"},
        {PluginError(QStringLiteral("ballvalve"), QStringLiteral("no schema")),
         "[PLUGIN_ERROR] Plugin error [ballvalve]: no schema"},
        {ScriptError(QStringLiteral("x is not defined"), QStringLiteral("s1"), 3, 9),
         "[SCRIPT_ERROR] Script execution failed: x is not defined, details: "
         "{\"column\":9,\"line\":3,\"scriptId\":\"s1\"}"},
        {ValidationError(QStringLiteral("bad"), QJsonObject{{"field", "x"}}),
         "[VALIDATION_ERROR] bad, details: {\"field\":\"x\"}"},
        {StorageError(QStringLiteral("disk full"), QStringLiteral("quota")),
         "[STORAGE_ERROR] disk full, details: \"quota\""},
        {ExportError(QStringLiteral("e")), "[EXPORT_ERROR] e"},
        {ImportError(QStringLiteral("i")), "[IMPORT_ERROR] i"},
        {SerializationError(QStringLiteral("s")), "[SERIALIZATION_ERROR] s"},
        {StateError(QStringLiteral("s")), "[STATE_ERROR] s"},
        {RendererError(QStringLiteral("r")), "[RENDERER_ERROR] r"},
        {PermissionDeniedError(QStringLiteral("p")), "[PERMISSION_DENIED] p"},
        {InvalidArgumentError(QStringLiteral("a")), "[INVALID_ARGUMENT] a"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.error.toString(), QString::fromUtf8(c.text));
    }
}

TEST(ErrorServiceRecords, KeepsTheLastHundredAndWrapsPlainFailures)
{
    ErrorService service;
    // These 105 errors and the wrapped string below make 106 records. With room for 100, ids 0 to
    // 5 are dropped and 6 becomes the oldest.
    for (int i = 0; i < 105; ++i)
        service.handleError(NotFoundError(QStringLiteral("Page"), QString::number(i)), QStringLiteral("load"));
    service.handleError(QStringLiteral("socket closed"), QStringLiteral("ws"));
    ASSERT_EQ(service.getErrors().size(), size_t(ErrorService::MAX_ERRORS));
    EXPECT_EQ(service.getErrors().front().error.message(), QStringLiteral("Page not found with id: 6"));
    EXPECT_EQ(service.getErrors().back().error.code(), QStringLiteral("OPERATION_FAILED"));
    EXPECT_EQ(service.getErrors().back().context, QStringLiteral("ws"));
    service.clearErrors();
    EXPECT_TRUE(service.getErrors().empty());
}

TEST(ErrorServiceRecords, ListenersAreGuardedAndRemovable)
{
    ErrorService service;
    QStringList seen;
    // Registered first, so its exception would keep the second listener from running if the
    // service did not catch it.
    service.addListener([](const ErrorRecord &) { throw std::runtime_error("listener bug"); });
    const auto id = service.addListener([&](const ErrorRecord &r) { seen << r.error.code(); });
    service.handleError(StateError(QStringLiteral("x")));
    service.removeListener(id);
    service.handleError(StateError(QStringLiteral("y")));
    EXPECT_EQ(seen, QStringList{QStringLiteral("STATE_ERROR")});
    // Recording does not depend on listeners: the second error is kept although its observer was
    // removed.
    EXPECT_EQ(service.getErrors().size(), 2u);
}

TEST(ErrorServiceFriendly, KeyPerCodeThroughTheMessageTables)
{
    ErrorService service;
    // Answers for one key and returns a null string for others, which the service takes as a
    // missing translation.
    service.setTranslator([](const QString &key) {
        return key == QLatin1String("errors.friendly.storage") ? QStringLiteral("存储失败") : QString();
    });
    const struct
    {
        const char *code;
        const char *key;
    } cases[] = {
        {"NOT_FOUND", "notFound"},
        {"STORAGE_ERROR", "storage"},
        {"EXPORT_ERROR", "export"},
        {"IMPORT_ERROR", "import"},
        {"SCRIPT_ERROR", "script"},
        {"VALIDATION_ERROR", "validation"},
        {"PERMISSION_DENIED", "permissionDenied"},
        {"RENDERER_ERROR", "default"},
        {"WHATEVER", "default"},
    };
    // Codes without a key of their own share "default", whether they are real ones such as
    // RENDERER_ERROR or unknown.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(ErrorService::friendlyMessageKey(QLatin1String(c.code)),
                  QLatin1String("errors.friendly.") + QLatin1String(c.key));
    }
    EXPECT_EQ(service.getFriendlyMessage(QStringLiteral("STORAGE_ERROR")), QStringLiteral("存储失败"));
    EXPECT_FALSE(service.getFriendlyMessage(QStringLiteral("NOT_FOUND")).isEmpty()); // no table entry: built-in text
}

} // namespace
