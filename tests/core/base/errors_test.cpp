#include "base/errors.h"

#include "qtprinters.h"

#include <gtest/gtest.h>

#include <exception>
#include <new>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

TEST(FailureMessage, TellsEachKindOfFailureAsTheFrontEndsShowIt)
{
    struct TCase
    {
        const char* Name;
        std::exception_ptr Failure;
        QString Expected;
    };
    const QString outOfMemory = u"the front end's words"_s;
    const QString message = u"Cannot open file \"/prj/\u00e9t\u00e9.prj\". Permission denied"_s;
    const TCase cases[] = {
        {"a platform error by its own message", std::make_exception_ptr(TFileOpenError(message)),
         message},
        {"running out of memory in the front end's words",
         std::make_exception_ptr(std::bad_alloc()), outOfMemory},
        {"an array too large to allocate as running out of memory",
         std::make_exception_ptr(std::bad_array_new_length()), outOfMemory},
        {"any other error by its text", std::make_exception_ptr(std::runtime_error("no such key")),
         u"no such key"_s},
    };
    for (const TCase& c : cases) {
        try {
            std::rethrow_exception(c.Failure);
        } catch (const std::exception& e) {
            EXPECT_EQ(FailureMessage(e, outOfMemory), c.Expected) << c.Name;
        }
    }
}

} // namespace
