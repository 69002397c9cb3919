#pragma once

#include "data/fb_connection.h"
#include "data/fb_statement.h"
#include "data/memtable.h"

#include <QString>
#include <memory>

namespace dm {
// The two SYSDBA passwords, settings of the program's own settings file (section "banco"); read
// at every connection, never shown or logged.
QString SenhaBanco();
QString SenhaBancoReserva();

// Opens the connection on the suite's database as quentar.ini names it, with SenhaBanco, then
// SenhaBancoReserva. True when it is open; never throws, never tells the operator. Work that runs by
// itself gives up at once while the database is taken to be down and its next probe is not due
// (DbHealth); the operator's own operation always tries. Either way the outcome is reported there.
// Without the client library it gives up at once and no server is asked.
enum class OpenFor { Background, Operator };
bool openSuiteDatabase(FbConnection& c, OpenFor who = OpenFor::Background);

inline constexpr const char* kMensagemFalhaConexao =
    "FALHA NA CONEXÃO COM O BANCO DE DADOS VERIFIQUE SE O SERVIDOR DO VELCARION ESTÁ LIGADO!!!";
} // namespace dm

// The program's non-visual container: the four in-memory tables and the connection to the
// point-of-sale database with its one statement object.
class Tdm_Velcarion_Zoru {
public:
    Tdm_Velcarion_Zoru();
    ~Tdm_Velcarion_Zoru();

    MemTable FDMemTableJson_Lista_Pedidos;
    MemTable FDMemTable_ItensCancelados;
    MemTable FDMemTableJson_Detalhes_Pedido;
    MemTable FDMemTableJson_Itens;

    // Created closed, without parameters; lives as long as the data module.
    std::unique_ptr<FbConnection> ConexaoBanco;
    // A fresh statement on ConexaoBanco after every successful IniConn; none before the first.
    std::unique_ptr<FbStatement> ConsultaBanco;

    void DataModuleCreate();
    // Opens ConexaoBanco from "quentar.ini" with SenhaBanco, then SenhaBancoReserva. When both
    // fail, shows the failure message box and leaves the connection closed. Never throws.
    void IniConn();
    // IniConn without the message box: true when the connection is open. Work that runs by itself
    // asks with OpenFor::Background, and gives up at once while the database is down.
    bool openConnection(dm::OpenFor who = dm::OpenFor::Operator);
};

extern Tdm_Velcarion_Zoru* dm_Velcarion_Zoru;
