#include "mysql/services/MySQLHandler.h"

namespace
{
MySQLHandler::Maker& qlMySQLHandlerMaker()
{
    static MySQLHandler::Maker maker;
    return maker;
}
}

boost::shared_ptr<MySQLHandler> MySQLHandler::create (MySQLConnection::Ptr connection)
{
    const auto& maker = qlMySQLHandlerMaker();
    return maker ? maker (std::move (connection)) : nullptr;
}

void MySQLHandler::setMaker (Maker maker)
{
    qlMySQLHandlerMaker() = std::move (maker);
}
