/* The demo user DEMO holds every permission; promotions 12 and 15 are restricted. */
insert into propriedade (id, nome, valor) values (1, 'PERMISSAO_CALCULO', 'DEMO, GERENTE');
insert into propriedade (id, nome, valor) values (2, 'PERMISSAO_CALCULO_50000', 'DEMO, GERENTE');
insert into propriedade (id, nome, valor) values (3, 'PERMISSAO_CALCULO_NEGATIVO', 'DEMO');
insert into propriedade (id, nome, valor)
  values (4, 'PERMISSAO_CALCULO_PROMOCOES', 'Promocoes restritas: [12;15], DEMO, GERENTE');
insert into valores_padrao (valor) values (9.9);
insert into valores_padrao (valor) values (14.9);
insert into valores_padrao (valor) values (19.9);
insert into valores_padrao (valor) values (29.9);
insert into valores_padrao (valor) values (39.9);
insert into valores_padrao (valor) values (49.9);
insert into valores_padrao (valor) values (99.9);
commit;
