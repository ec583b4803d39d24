/* The ERP schema of one store database, as far as the pricing workbench reads and
   writes it. Run against a freshly created database (default character set WIN1252):
     isql-fb -q -i store.sql server:/path/store.fdb
   The ERP owns the real schema; this one stands in for it in tests and the demo. */

create table produtos (
  codigo                  integer not null primary key,
  codigo_referencia       integer,
  nome                    varchar(120),
  tipo                    varchar(40),
  cor                     varchar(40),
  cor_id                  integer,
  classe                  varchar(60),
  classe_id               integer,
  filo                    varchar(10),
  fabricante              varchar(60),
  fabricante_id           integer,
  unidade                 varchar(6),
  ean                     varchar(20),
  cest                    varchar(10),
  ncm                     varchar(10),
  origem_produto          integer,
  tabela                  varchar(2),
  cfop_dentro_uf          integer,
  cfop_fora_uf            integer,
  icms_duf_cpf            double precision,
  icms_duf_cnpj           double precision,
  icms_fuf_cpf            double precision,
  icms_fuf_cnpj           double precision,
  cst_icms                varchar(3),
  cst_ipi                 varchar(3),
  cst_pis                 varchar(3),
  cst_cofins              varchar(3),
  ipi                     double precision,
  pis                     double precision,
  cofins                  double precision,
  veldra1                 double precision,
  veldra2                 double precision,
  veldra3                 double precision,
  veldra4                 double precision,
  veldra5                 double precision,
  veldra6                 double precision,
  veldraant1              double precision,
  veldraant2              double precision,
  veldraant3              double precision,
  veldraant4              double precision,
  caldrea1                double precision,
  caldrea2                double precision,
  caldrea3                double precision,
  caldrea4                double precision,
  quant1                  integer,
  quant2                  integer,
  quant3                  integer,
  quant4                  integer,
  estoque_atual           numeric(15,3),
  estoque_maximo          integer,
  embalagem               integer,
  obs                     varchar(400),
  ultima_chegada          timestamp,
  novidades               varchar(20),
  dolar_entrada           double precision,
  dolar_entrada_calculado double precision,
  custo_filial            double precision,
  custo_saida             double precision,
  despesa                 double precision,
  cat                     numeric(15,4),
  preco_fabrica           double precision,
  desconto                double precision,
  comissao                double precision,
  calc_auto               varchar(3),
  site                    varchar(1)
);
create index produtos_referencia on produtos (codigo_referencia);
create index produtos_nome on produtos (nome);

/* The last calculation of each product code. */
create table calculo (
  codigo              integer not null primary key,
  loja                varchar(20),
  data                timestamp,
  hora                time,
  usuario             varchar(31),
  dt_entrada          timestamp,
  nota_fiscal         double precision,
  pedido              double precision,
  ipi                 double precision,
  frete               double precision,
  icm_entrada         double precision,
  substituicao        double precision,
  pis                 double precision,
  cofins              double precision,
  vlr_ipi             double precision,
  vlr_frete           double precision,
  vlr_icme            double precision,
  vlr_pis             double precision,
  vlr_cofins          double precision,
  cat                 integer,
  icm_saida           double precision,
  ipi_saida           double precision,
  vlr_icms            double precision,
  vlr_ipi_saida       double precision,
  pis_saida           double precision,
  cofins_saida        double precision,
  vlr_filial          double precision,
  vlr_financeiro      double precision,
  despesa             double precision,
  custo_saida         double precision,
  lucro               double precision,
  valor_fabrica       double precision,
  vlr_avista          double precision,
  vlr_30dd            double precision,
  vlr_3060dd          double precision,
  vlr_306090dd        double precision,
  vlr_balcao1         double precision,
  vlr_balcao2         double precision,
  lancado             varchar(3),
  dola_negociado      double precision,
  dola_calculado      double precision,
  dola_pago           double precision,
  dola_recalculado    double precision,
  dola_dt_negociado   timestamp,
  dola_dt_calculado   timestamp,
  dola_dt_pago        timestamp,
  dola_dt_recalculado timestamp,
  novo_calculo        varchar(1),
  calculo_lote        varchar(1),
  arquivo             varchar(255)
);

/* The promotion price table. */
create table tabela (
  codigo   integer not null primary key,
  codref   integer,
  promocao varchar(10),
  loja     varchar(20),
  valor1   double precision,
  valor2   double precision,
  valor3   double precision,
  valor4   double precision,
  quant1   integer,
  quant2   integer,
  quant3   integer,
  quant4   integer,
  classe   varchar(60),
  nome     varchar(120),
  filo     varchar(10),
  titulo   varchar(40)
);
create index tabela_codref on tabela (codref);

/* Promotion flags and ABC class per reference product. */
create table n_promocao (
  produto  integer not null primary key,
  flag1    integer,
  flag2    integer,
  flag3    integer,
  flag4    integer,
  flag5    integer,
  flag6    integer,
  flag_abc varchar(1)
);

/* Purchasing notes per reference product. */
create table n_compras (
  produto    integer not null primary key,
  flag1      varchar(20),
  flag2      varchar(20),
  flag3      varchar(20),
  observacao varchar(400)
);

/* Prices kept before a change, per product row. */
create table preco_anterior (
  data               date,
  produto            integer,
  codigo_promocional integer not null primary key,
  tabela             varchar(2),
  promocao_n         integer,
  preco1             double precision,
  preco2             double precision,
  preco3             double precision,
  preco4             double precision,
  preco5             double precision,
  preco6             double precision,
  custo_saida        double precision,
  custo_filial       double precision,
  preco_fabrica      double precision,
  estoque            double precision
);

create table produtos_preco_minimo (
  produto integer not null primary key,
  valor   double precision,
  valor2  double precision
);

/* Audit of calculations, kept by the ERP. */
create table log_calculo (
  codigo    integer,
  usuario   varchar(31),
  data_hora timestamp
);
create index log_calculo_codigo on log_calculo (codigo, data_hora);

create table pedidos_mestre (
  pedido      integer not null primary key,
  data        date,
  tipo_pedido varchar(20)
);
create index pedidos_mestre_data on pedidos_mestre (data);

create table pedidos_produtos (
  cod_pedido        integer not null,
  codigo            integer,
  codigo_referencia integer,
  tipo_pagamento    integer,
  quantidade        numeric(15,3),
  valor_unitario    double precision,
  custo             double precision
);
create index pedidos_produtos_pedido on pedidos_produtos (cod_pedido);
create index pedidos_produtos_codigo on pedidos_produtos (codigo);
create index pedidos_produtos_referencia on pedidos_produtos (codigo_referencia);

create table entradas (
  id             integer not null primary key,
  codpro         integer,
  data           date,
  quant          numeric(15,3),
  obs            varchar(200),
  fornecedor     varchar(80),
  cod_fornecedor integer
);
create index entradas_codpro on entradas (codpro, data);

create table entradaresumo (
  id               integer,
  data             date,
  quantidade       numeric(15,3),
  estoque_anterior integer
);
create index entradaresumo_id on entradaresumo (id, data);

set term ^ ;
/* Sets the quantities of prices 1 to 4 of a product row (the head store's way). */
create procedure produtos_atualiza_quant (
  codigo integer, quant1 integer, quant2 integer, quant3 integer, quant4 integer)
as
begin
  update produtos
     set quant1 = :quant1, quant2 = :quant2, quant3 = :quant3, quant4 = :quant4
   where codigo = :codigo;
end^
set term ; ^

commit;
