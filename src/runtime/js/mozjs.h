#pragma once

// The one way into SpiderMonkey's headers. Qt defines `slots` as a macro and the
// engine uses it as an identifier, so it is hidden while the headers are read.
#pragma push_macro("slots")
#undef slots
#include <js-config.h>
#include <jsapi.h>
#include <jsfriendapi.h>
#include <js/CompilationAndEvaluation.h>
#include <js/Conversions.h>
#include <js/Date.h>
#include <js/ErrorReport.h>
#include <js/Exception.h>
#include <js/Initialization.h>
#include <js/Interrupt.h>
#include <js/Array.h>
#include <js/Object.h>
#include <js/Promise.h>
#include <js/PropertyAndElement.h>
#include <js/Proxy.h>
#include <js/Realm.h>
#include <js/RegExp.h>
#include <js/SourceText.h>
#include <js/String.h>
#include <js/CallAndConstruct.h>
#include <js/GlobalObject.h>
#include <js/Principals.h>
#pragma pop_macro("slots")
