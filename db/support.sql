/* The support database: permissions and standard price points.
     isql-fb -q -i support.sql server:/path/suporte.fdb */

create table propriedade (
  id    integer not null primary key,
  nome  varchar(60),
  valor varchar(2000)
);
create index propriedade_nome on propriedade (nome);

/* Standard price points the price ladder snaps to. */
create table valores_padrao (
  valor double precision
);

commit;
